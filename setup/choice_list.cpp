/*
 * Builds, shows and frees form fields that point at settings stored elsewhere. NewField ties a
 * descriptor to a number or a text, AddChoice then hangs its allowed values on it, and
 * ReleaseField frees both but never the setting itself. Choices are counted from 1 when looked up,
 * and a shared counter follows each block allocated or freed here.
 */
#include "setup/choice_list.h"

#include "platform/keyboard.h"
#include "toolkit/text_format.h"

namespace setup {

namespace {

// Raised after each `new` and lowered after each `delete` in this file; it returns to 0 once every
// field has been released.
int heldBlocks = 0;

FieldDescriptor* NewDescriptor(std::int16_t column, std::int16_t row, std::int16_t width, char kind) {
    FieldDescriptor* field = new FieldDescriptor;
    ++heldBlocks;
    field->column = column;
    field->row = row;
    field->width = width;
    field->kind = kind;
    return field;
}

// Right-aligned in `width`, or the whole text when it is longer.
std::string RightAligned(const std::string& text, std::int16_t width) {
    if (static_cast<int>(text.size()) >= width) return text;
    return toolkit::PadText(text, width, 'R');
}

}  // namespace

bool IsTextKind(char kind) { return kind == 's' || kind == 'S'; }

// Keeps the address of `setting`, not its value, so the setting must outlive the descriptor.
FieldDescriptor* NewField(std::int16_t column, std::int16_t row, std::int16_t width, char kind,
                          std::int16_t& setting) {
    FieldDescriptor* field = NewDescriptor(column, row, width, kind);
    field->number = &setting;
    return field;
}

FieldDescriptor* NewField(std::int16_t column, std::int16_t row, std::int16_t width, char kind,
                          std::string& setting) {
    FieldDescriptor* field = NewDescriptor(column, row, width, kind);
    field->text = &setting;
    return field;
}

void AddChoice(Choice*& list, char kind, std::string_view label, std::int16_t value) {
    Choice* choice = new Choice;
    ++heldBlocks;
    choice->value = value;
    choice->kind = kind;
    // Only the member that fits the kind is filled; `value` is set for both, so a text choice can
    // still set a number.
    if (IsTextKind(kind)) {
        choice->label = std::string(label.substr(0, kLabelCapacity));
    } else {
        choice->number = value;
    }
    // `end` points at the link to fill rather than at a node, so an empty list needs no special
    // case: the first choice goes into `list` itself.
    Choice** end = &list;
    while (*end != nullptr) end = &(*end)->next;
    *end = choice;
}

void ReleaseField(FieldDescriptor*& field) {
    if (field == nullptr) return;
    Choice* choice = field->choices;
    while (choice != nullptr) {
        // Read before the delete, since the node's link is gone afterwards.
        Choice* next = choice->next;
        delete choice;
        --heldBlocks;
        choice = next;
    }
    delete field;
    --heldBlocks;
    field = nullptr;
}

void ShowField(const FieldDescriptor& field, toolkit::AttributeWord attribute) {
    std::string text;
    if (IsTextKind(field.kind)) {
        // A descriptor without a setting shows as blanks over its width.
        if (field.text != nullptr) text = *field.text;
    } else if (field.number != nullptr) {
        text = std::to_string(*field.number);
    }
    toolkit::WriteAt(RightAligned(text, field.width), field.column, field.row, attribute);
}

bool IsNavigationKey(std::int16_t scanCode) {
    switch (scanCode) {
        case pc::kbd::kUp:
        case pc::kbd::kLeft:
        case pc::kbd::kDown:
        case pc::kbd::kRight:
        case pc::kbd::kHome:
        case pc::kbd::kEnd: return true;
        default: return false;
    }
}

std::int16_t MapNavigationKey(std::int16_t scanCode, std::int16_t up, std::int16_t left, std::int16_t down,
                              std::int16_t right, std::int16_t home, std::int16_t end) {
    switch (scanCode) {
        case pc::kbd::kUp: return up;
        case pc::kbd::kLeft: return left;
        case pc::kbd::kDown: return down;
        case pc::kbd::kRight: return right;
        case pc::kbd::kHome: return home;
        case pc::kbd::kEnd: return end;
        default: return 0;
    }
}

const Choice* ChoiceAt(const Choice* list, int index) {
    // Index 3 follows two links. Index 0 or less follows none, which is why the return tests it
    // separately.
    for (int i = 1; list != nullptr && i < index; ++i) list = list->next;
    return index >= 1 ? list : nullptr;
}

int ChoiceCount(const Choice* list) {
    int count = 0;
    for (; list != nullptr; list = list->next) ++count;
    return count;
}

int HeldBlocks() { return heldBlocks; }

}  // namespace setup

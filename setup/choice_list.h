// Editable fields of a form and the lists of values each may take: a field
// descriptor per field with a singly linked list of its choices. The
// descriptors and lists are heap blocks owned by the screen that builds them;
// ReleaseField gives one field and its whole list back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/screen.h"

namespace setup {

struct Choice {
    std::int16_t value = 0;
    Choice* next = nullptr;
    char kind = 'i';          // 's' or 'S': a text choice; anything else a number
    std::string label;        // text choice: at most 30 characters
    std::int16_t number = 0;  // number choice: the value again
};

struct FieldDescriptor {
    std::int16_t column = 0;  // position of the value in the current window
    std::int16_t row = 0;
    std::int16_t width = 0;
    Choice* choices = nullptr;
    char kind = 'i';                 // 'i'/'I' a 16-bit number, 's'/'S' a text
    std::int16_t* number = nullptr;  // the setting, kind 'i'
    std::string* text = nullptr;     // the setting, kind 's'
};

constexpr std::size_t kLabelCapacity = 30;

bool IsTextKind(char kind);

FieldDescriptor* NewField(std::int16_t column, std::int16_t row, std::int16_t width, char kind,
                          std::int16_t& setting);
FieldDescriptor* NewField(std::int16_t column, std::int16_t row, std::int16_t width, char kind, std::string& setting);

// Appends a choice at the end of the list.
void AddChoice(Choice*& list, char kind, std::string_view label, std::int16_t value);

// Frees the field's choices and the field; `field` becomes nullptr.
void ReleaseField(FieldDescriptor*& field);

// Writes the setting at the field's position, right-aligned in its width (a
// longer value in full), in `attribute`; the current attribute is kept.
void ShowField(const FieldDescriptor& field, toolkit::AttributeWord attribute);

// Whether `scanCode` is one of the navigation keys (Up, Left, Down, Right,
// Home, End).
bool IsNavigationKey(std::int16_t scanCode);

// The argument that belongs to the navigation key `scanCode` (Up, Left, Down,
// Right, Home, End); 0 for any other code.
std::int16_t MapNavigationKey(std::int16_t scanCode, std::int16_t up, std::int16_t left, std::int16_t down,
                              std::int16_t right, std::int16_t home, std::int16_t end);

// Choice `index` of a list, from 1; nullptr past its end.
const Choice* ChoiceAt(const Choice* list, int index);
int ChoiceCount(const Choice* list);

// Heap blocks (descriptors and choices) currently held by the module.
int HeldBlocks();

}  // namespace setup

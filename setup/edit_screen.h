// The profile edit screen: the 32 settings of `workingRecord` as a grid of
// four operations by eight settings, each changed through a pick list of its
// allowed values, and the pupil's colours through the colour scheme editor.
#pragma once

#include <array>
#include <cstdint>

#include "setup/choice_list.h"

namespace setup {

constexpr int kFieldCount = 32;

// Field n (1..32) is setting (n - 1) mod 8 + 1 of operation (n - 1) div 8 + 1.
using EditFields = std::array<FieldDescriptor*, kFieldCount>;

// F10 stores the record (ranges put in order) with StoreWorkingRecord; Esc
// forgets every change, colours included.
void RunEditScreen();

// Moves the highlight over the fields until Esc or F10; returns
// pc::kbd::kEsc or pc::kbd::kF10.
std::uint8_t NavigateFields(const EditFields& fields);

// The field reached from field n (1..32) by a navigation key.
int NextField(int n, std::uint8_t scanCode);

// The pick list of field `field`, setting s (1..8) of operation op (1..4).
void RunPickList(FieldDescriptor& field, int op, int s);

// The pick list's first highlighted choice: the first whose value is not
// less than `value`, else the last of the k shown.
int FirstHighlight(const Choice* list, int k, std::int16_t value);

// The help entry of the pick list of setting s of operation op.
std::int16_t PickListHelpEntry(int op, int s);

// Builds the 32 descriptors and their lists for `workingRecord`, and gives
// them back.
void BuildEditFields(EditFields& fields);
void ReleaseEditFields(EditFields& fields);

}  // namespace setup

#pragma once
// The catalogue of the module's delay modes: the 122 tree items below the root (five group
// captions, twelve subgroup captions and 105 modes), in the order in which the tree appends
// them. One table feeds both the tree and Language::mode_texts, so no label exists twice.
// No wxWidgets here; the root's label is Language::tree_root.

#include "protocol/texts.h"

constexpr int DELAY_MODE_ITEM_COUNT = 122;

// Always DELAY_MODE_ITEM_COUNT.
int Delay_Mode_Count();

// The functions below take an item index 0..121 and throw std::out_of_range for any other.

// The item's label, UTF-8, in the language (kept in the text catalogue, protocol/texts).
const char* Delay_Mode_Text(int index, Language_Id language);

// Index of the item's parent; -1 when the parent is the root.
int Delay_Mode_Parent(int index);

// The four-digit mode code ("0001", leading zeros kept); empty for a caption.
const char* Delay_Mode_Code(int index);

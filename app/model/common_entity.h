#pragma once
// Small records shared by several screens and models.

#include <QString>

// One entry of a dropdown: the text shown and the value handed on when chosen.
struct DropdownOption {
    QString label;
    QString value;

    bool operator==(const DropdownOption &) const = default;
};

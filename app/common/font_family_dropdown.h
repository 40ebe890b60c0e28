#pragma once
// The style editor's font choice: the application's own families first, then
// every family installed on the system after a separator. Typing filters the
// list (any part of a name, any letter case); a family is chosen from the
// list or by typing its whole name and Enter.

#include "common/common_widget.h"

class FontFamilyDropdown : public CommonDropdown {
    Q_OBJECT
public:
    explicit FontFamilyDropdown(int width, QWidget *parent = nullptr);

    // Lists the families and shows family without reporting a choice.
    void showFamily(const QString &family);

    // Number of the application's own families at the top of the list.
    static int ownFamilyCount();
};

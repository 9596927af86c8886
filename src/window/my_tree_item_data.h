#pragma once
// The payload of every delay-mode tree item: the mode code of a leaf ("0001", leading zeros
// kept), empty for the root and the captions. The tree owns it and deletes it with the item.

#include <wx/string.h>
#include <wx/treebase.h>

class MyTreeItemData : public wxTreeItemData
{
public:
    explicit MyTreeItemData(const wxString& mode_code);
    ~MyTreeItemData() override;

    const wxString& Mode_Code() const { return m_mode_code; }

private:
    wxString m_mode_code;
};

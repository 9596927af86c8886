// The delay-mode tree: built once from the catalogue table, and a selected mode written
// into the read-only delay-mode field. Also the tips for the long English polarity choices.

#include "window/main_frame.h"

#include <vector>

#include <wx/combobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "protocol/internal_failure.h"
#include "protocol/delay_modes.h"
#include "window/my_tree_item_data.h"
#include "window/language.h"

static_assert(sizeof(Language::mode_texts) / sizeof(Language::mode_texts[0]) ==
                  DELAY_MODE_ITEM_COUNT,
              "one text per catalogue item");

MyTreeItemData::MyTreeItemData(const wxString& mode_code)
try
    : m_mode_code(mode_code)
{
}
P8_INTERNAL_FAILURE

MyTreeItemData::~MyTreeItemData() = default;

void Main_Frame::Init_Tree_Ctrl_Data()
try
{
    const int count = Delay_Mode_Count();
    std::vector<wxTreeItemId> items(count);
    const wxTreeItemId root =
        m_tree_modes->AddRoot(m_language->tree_root, -1, -1, new MyTreeItemData(wxEmptyString));
    // The table lists every parent before its children, so appending in table order gives
    // the catalogue order under every caption.
    for (int i = 0; i < count; ++i)
    {
        const int parent = Delay_Mode_Parent(i);
        items[i] = m_tree_modes->AppendItem(parent < 0 ? root : items[parent],
                                            m_language->mode_texts[i], -1, -1,
                                            new MyTreeItemData(wxString::FromUTF8(Delay_Mode_Code(i))));
    }
}
P8_INTERNAL_FAILURE

void Main_Frame::Tree_Ctrl_Select_Changed(wxTreeEvent& event)
try
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // The item is already selected, so this does not fire the event again.
    m_tree_modes->SetFocusedItem(item);

    const auto* data = dynamic_cast<const MyTreeItemData*>(m_tree_modes->GetItemData(item));
    // Captions stand for no mode: the field keeps the last mode chosen.
    if (!data || data->Mode_Code().empty())
        return;
    // SetValue works on the read-only field; nothing handles its text event.
    m_tc_delay_mode->SetValue(data->Mode_Code());
}
P8_INTERNAL_FAILURE

void Main_Frame::ComboBox_Show_Tips(wxCommandEvent& event)
try
{
    // m_command only decides whether a tip is shown; a stale read costs nothing.
    if (m_command.load() != 0)
        return;
    // The Chinese choices fit their boxes; the English ones do not.
    if (m_language->language_code != 1)
        return;

    wxComboBox* box =
        event.GetId() == m_cbb_input_polarity->GetId() ? m_cbb_input_polarity : m_cbb_output_polarity;
    const wxString text = box->GetValue();
    m_status_bar->SetStatusText(text, 1);
    box->SetToolTip(text);
}
P8_INTERNAL_FAILURE

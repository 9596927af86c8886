// The delay-mode tree in the real window, selection through the real tree control, and the
// polarity tips.

#include <functional>
#include <vector>

#include <wx/combobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/treectrl.h>

#include "protocol/delay_modes.h"
#include "window/my_tree_item_data.h"
#include "window/receive_thread.h"
#include "window/language.h"
#include "ui/ui_test_support.h"

namespace
{
using ui_test::Frame_Test;
using ui_test::Process_Events;

const MyTreeItemData* Data_Of(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    // dynamic_cast yields null for an item with no data or with data of another type, and every
    // caller checks for that.
    return dynamic_cast<const MyTreeItemData*>(tree->GetItemData(item));
}

// Calls `visit` for every item below `parent`, depth first.
void For_Each_Below(wxTreeCtrl* tree, const wxTreeItemId& parent,
                    const std::function<void(const wxTreeItemId&)>& visit)
{
    // The cookie holds the iteration position for this parent only, which is why each recursive
    // call has its own.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
         child = tree->GetNextChild(parent, cookie))
    {
        visit(child);
        // The item is visited before its subtree, so the walk is depth-first in preorder and
        // siblings keep their tree order.
        For_Each_Below(tree, child, visit);
    }
}

wxTreeItemId Find_Item(wxTreeCtrl* tree, const std::function<bool(const wxTreeItemId&)>& wanted)
{
    // A default item id is not IsOk and stays so when nothing matches; the root itself is never
    // visited, so it is never returned.
    wxTreeItemId found;
    For_Each_Below(tree, tree->GetRootItem(), [&](const wxTreeItemId& item) {
        // Only the first match in preorder is kept; the walk goes on, but later matches are
        // ignored.
        if (!found.IsOk() && wanted(item))
            found = item;
    });
    return found;
}

wxTreeItemId Leaf(wxTreeCtrl* tree, const char* code)
{
    return Find_Item(tree, [&](const wxTreeItemId& item) {
        const MyTreeItemData* data = Data_Of(tree, item);
        // A leaf is the item whose data carries the given mode code.
        return data && data->Mode_Code() == code;
    });
}

wxTreeItemId Caption(wxTreeCtrl* tree, const char* label_start)
{
    return Find_Item(tree, [&](const wxTreeItemId& item) {
        // A caption has data but an empty code. Its label is matched by prefix, so "2---" and
        // "2--- Delay-Make-Then-Break" find the same item.
        return tree->GetItemText(item).StartsWith(label_start) && Data_Of(tree, item) &&
               Data_Of(tree, item)->Mode_Code().empty();
    });
}

// The tree must hold exactly the catalogue: under every item, its children in table order,
// each with its label in the window's language, its code and no image.
void Expect_Tree_Is_Catalogue(wxTreeCtrl* tree, const Language& language)
{
    // Code 1 is taken as English and anything else as Chinese; the Chinese fixture asserts 0.
    const bool english = language.language_code == 1;
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(tree->GetItemText(root), language.tree_root);
    ASSERT_NE(Data_Of(tree, root), nullptr);
    EXPECT_TRUE(Data_Of(tree, root)->Mode_Code().empty());
    // 123 items with the root; `seen` starts at 1 for the root and must reach 123, so every item
    // is matched against the table.
    EXPECT_EQ(tree->GetCount(), 123u);

    int seen = 1;
    // Held in a std::function so the lambda can call itself. The root is checked with index -1, so
    // top-level entries are those whose parent is -1.
    std::function<void(const wxTreeItemId&, int)> check = [&](const wxTreeItemId& item, int index) {
        std::vector<int> expected;
        // The expected children of `index` are the table entries with that parent, in table order.
        for (int i = 0; i < Delay_Mode_Count(); ++i)
            if (Delay_Mode_Parent(i) == index)
                expected.push_back(i);
        ASSERT_EQ(tree->GetChildrenCount(item, false), expected.size()) << "under item " << index;

        wxTreeItemIdValue cookie;
        wxTreeItemId child = tree->GetFirstChild(item, cookie);
        for (int i : expected)
        {
            SCOPED_TRACE("item " + std::to_string(i));
            ASSERT_TRUE(child.IsOk());
            ++seen;
            // Each label is compared twice: with the table's text for the language and with the
            // language object's own list.
            EXPECT_EQ(tree->GetItemText(child), wxString::FromUTF8(Delay_Mode_Text(i, english ? Language_Id::English : Language_Id::Chinese)));
            EXPECT_EQ(tree->GetItemText(child), language.mode_texts[i]);
            const MyTreeItemData* data = Data_Of(tree, child);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->Mode_Code(), Delay_Mode_Code(i));
            EXPECT_EQ(tree->GetItemImage(child, wxTreeItemIcon_Normal), -1);
            EXPECT_EQ(tree->GetItemImage(child, wxTreeItemIcon_Selected), -1);
            check(child, i);
            // The next sibling is fetched after the subtree is checked, with this call's cookie.
            child = tree->GetNextChild(item, cookie);
        }
    };
    check(root, -1);
    EXPECT_EQ(seen, 123);
}

wxString Tip_Of(wxWindow* window)
{
    // Without a tooltip GetToolTip is null, and an empty string stands for "no tip".
    return window->GetToolTip() ? window->GetToolTip()->GetTip() : wxString();
}

// Chooses entry `choice` and sends the selection event as the control does.
void Choose(wxComboBox* box, int choice)
{
    // A selection set from code sends no event, so Choose builds the one the control would send,
    // with its index and text, then lets follow-up events run.
    box->SetSelection(choice);
    wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(choice);
    event.SetString(box->GetString(choice));
    box->GetEventHandler()->ProcessEvent(event);
    Process_Events(20);
}

using Mode_Tree = Frame_Test;

TEST_F(Mode_Tree, HoldsTheWholeCatalogueInEnglish)
{
    Expect_Tree_Is_Catalogue(frame->m_tree_modes, *frame->m_language);
    EXPECT_EQ(frame->m_tree_modes->GetItemText(Leaf(frame->m_tree_modes, "1101")),
              "--01 After falling edge, delay for A-C at random time,  then break; repeating rising "
              "edges are ignored");
    // Built collapsed: nothing below the root is expanded.
    EXPECT_FALSE(frame->m_tree_modes->IsExpanded(Caption(frame->m_tree_modes, "1---")));
}

TEST_F(Mode_Tree, SelectingModesWritesTheirCodeAndCaptionsChangeNothing)
{
    wxTreeCtrl* tree = frame->m_tree_modes;
    wxTextCtrl* field = frame->m_tc_delay_mode;
    ASSERT_EQ(field->GetValue(), "1000");

    auto select = [&](const wxTreeItemId& item) {
        ASSERT_TRUE(item.IsOk());
        tree->SelectItem(item);
        Process_Events(20);
        EXPECT_TRUE(tree->IsSelected(item));
    };

    // Captions right after start leave the initial mode.
    select(Caption(tree, "2---"));
    select(Caption(tree, "25--"));
    select(tree->GetRootItem());
    EXPECT_EQ(field->GetValue(), "1000");

    select(Leaf(tree, "2003"));
    EXPECT_EQ(field->GetValue(), "2003");
    EXPECT_EQ(tree->GetFocusedItem(), Leaf(tree, "2003"));
    // Selecting a caption moves the focus to it but keeps the last leaf's code.
    select(Caption(tree, "2--- Delay-Make-Then-Break"));
    EXPECT_EQ(field->GetValue(), "2003");
    EXPECT_EQ(tree->GetFocusedItem(), Caption(tree, "2---"));

    // Leading zeros stay; the field is read-only for the user only.
    select(Leaf(tree, "0001"));
    EXPECT_EQ(field->GetValue(), "0001");
    EXPECT_FALSE(field->IsEditable());
    select(Leaf(tree, "4301"));
    EXPECT_EQ(field->GetValue(), "4301");
}

TEST_F(Mode_Tree, EnglishPolarityChoiceShowsItsFullTextAsTip)
{
    wxComboBox* input = frame->m_cbb_input_polarity;
    wxComboBox* output = frame->m_cbb_output_polarity;
    const wxString output_tip_before = Tip_Of(output);

    // Choice 2 shows its full text in status field 1 and as this box's tip; the other box's tip is
    // untouched.
    Choose(input, 2);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Input normal,trigger once upon power up");
    EXPECT_EQ(Tip_Of(input), "Input normal,trigger once upon power up");
    EXPECT_EQ(Tip_Of(output), output_tip_before);

    Choose(output, 3);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Output inverted,break upon power up");
    EXPECT_EQ(Tip_Of(output), "Output inverted,break upon power up");
    EXPECT_EQ(Tip_Of(input), "Input normal,trigger once upon power up");
}

TEST_F(Mode_Tree, NoTipWhileAnOperationRuns)
{
    wxComboBox* input = frame->m_cbb_input_polarity;
    Choose(input, 1);
    ASSERT_EQ(frame->m_status_bar->GetStatusText(1), "Input inverted,no extra trigger upon power up");

    // Held still so that no step can end the pretended Read Input while we look.
    ASSERT_EQ(frame->m_receive_thread->Pause(), wxTHREAD_NO_ERROR);
    Process_Events(20);
    frame->m_command = 0x0402;
    Choose(input, 3);
    Choose(frame->m_cbb_output_polarity, 2);
    // While it runs, choices leave the status text and the input box's earlier tip, and the output
    // box gets no tip.
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Input inverted,no extra trigger upon power up");
    EXPECT_EQ(Tip_Of(input), "Input inverted,no extra trigger upon power up");
    EXPECT_EQ(Tip_Of(frame->m_cbb_output_polarity), wxString());
    frame->m_command = 0;
    frame->m_receive_thread->Resume();

    // Idle again: tips come back.
    Choose(input, 3);
    EXPECT_EQ(Tip_Of(input), "Input inverted,trigger once upon power up");
}

class Chinese_Mode_Tree : public Frame_Test
{
protected:
    void SetUp() override { Build_Frame("zh_CN.UTF-8"); }
};

TEST_F(Chinese_Mode_Tree, HoldsTheWholeCatalogueInChinese)
{
    // The locale gives language code 0, which the catalogue check takes as Chinese.
    ASSERT_EQ(frame->m_language->language_code, 0);
    Expect_Tree_Is_Catalogue(frame->m_tree_modes, *frame->m_language);
    EXPECT_EQ(frame->m_tree_modes->GetItemText(Caption(frame->m_tree_modes, "20--")),
              wxString::FromUTF8("20--上升沿触发断开"));
}

TEST_F(Chinese_Mode_Tree, PolarityChoiceShowsNoTip)
{
    // In Chinese a polarity choice writes no status text and no tip, yet the value is taken.
    const wxString status_before = frame->m_status_bar->GetStatusText(1);
    Choose(frame->m_cbb_input_polarity, 2);
    Choose(frame->m_cbb_output_polarity, 3);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), status_before);
    EXPECT_EQ(Tip_Of(frame->m_cbb_input_polarity), wxString());
    EXPECT_EQ(Tip_Of(frame->m_cbb_output_polarity), wxString());
    // The choice itself is taken.
    EXPECT_EQ(frame->m_cbb_output_polarity->GetValue(), wxString::FromUTF8("输出反相，上电输出断开"));
}
} // namespace

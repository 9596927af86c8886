#pragma once
// The layout's sizes are drawn for a screen of 96 DPI with the desktop's text at 100 %. A
// Layout_Scale turns them into the sizes for the screen and text scale a window has; a
// Layout_Design remembers the sizes of a built window tree, as drawn, and sizes the tree
// for any scale from them (so that going back and forth between screens never drifts).

#include <vector>

#include <wx/gdicmn.h>

class wxSizer;
class wxSizerItem;
class wxWindow;

class Layout_Scale
{
public:
    explicit Layout_Scale(double factor = 1.0) : m_factor(factor < 1.0 ? 1.0 : factor) {}

    // The scale for `window`: its screen's DPI against 96 (wxWidgets' DIPs: always 1 under GTK,
    // whose pixels follow the screen already) times how much wider the default GUI font sets
    // text than the font the layout was drawn with. Never below 1: a smaller font keeps the
    // layout as drawn.
    static Layout_Scale For(const wxWindow* window);

    double Factor() const { return m_factor; }
    // A design length at this scale, rounded; -1 (wxWidgets' "default") and 0 stay as they are.
    int Scaled(int design) const;
    wxSize Scaled(const wxSize& design) const { return wxSize(Scaled(design.x), Scaled(design.y)); }
    wxPoint Scaled(const wxPoint& design) const { return wxPoint(Scaled(design.x), Scaled(design.y)); }

private:
    double m_factor;
};

class Layout_Design
{
public:
    // Records the minimum sizes of `root` and its descendants (those given a size when built),
    // and the borders and spacers of their sizers, as they are now: the design.
    void Record(wxWindow* root);
    // Sizes the recorded tree for `scale`. Above 1, a control whose text still does not fit
    // its scaled size (fonts do not grow exactly in proportion, Chinese differs from English)
    // grows to fit it; labels that end in an ellipsis keep their size, their tooltip has the
    // text. The caller lays the tree out.
    void Apply(const Layout_Scale& scale) const;

private:
    struct Window_Size
    {
        wxWindow* window;
        wxSize min_size;
    };
    struct Item_Size
    {
        wxSizerItem* item;
        int border;
        wxSize spacer; // for a spacer item
    };
    void Record_Sizer(wxSizer* sizer);

    std::vector<Window_Size> m_windows;
    std::vector<Item_Size> m_items;
    std::vector<wxWindow*> m_boxes;
};

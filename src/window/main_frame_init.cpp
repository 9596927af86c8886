// Building the window: state, menu, status bar, message box, controls and their sizers,
// and the initial contents of the lists.
#include "window/main_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/valtext.h>

#include "profile/profile.h"
#include "protocol/internal_failure.h"
#include "window/custom_firm_dialog.h"
#include "window/pictures.h"
#include "window/language.h"

namespace
{
// Background of the panel and, at 263, of the mode tree, so that the tree shows no frame of its
// own colour against the panel.
const wxColour Panel_Grey(240, 240, 240);
// Size of every configuration label and range hint, as drawn at 96 DPI; Init_View records these
// design sizes and scales them to the screen.
const wxSize Label_Size(80, 25);
} // namespace

// The body is a function-try-block: an exception thrown anywhere inside it goes to the handler
// that P8_INTERNAL_FAILURE supplies after the closing brace, and every Init_ method here ends the
// same way.
void Main_Frame::Init_Frame()
try
{
    // Buffers, counters, codes, the output state and the last-activity time (now).
    m_engine->Reset();
    m_result_code = 0;
    // No receive thread has been started yet; the null pointer is how the frame marks that none
    // exists.
    m_receive_thread = nullptr;
    // Made once, with the frame as its parent, so it is shown and hidden again rather than
    // rebuilt.
    m_custom_firm_dialog = new Custom_Firm_Dialog(this);
    SetTitle(m_language->title);
    SetIcon(wxIcon(Window_Icon_Image));
}
P8_INTERNAL_FAILURE

void Main_Frame::Init_Menu()
try
{
    m_menu_bar = new wxMenuBar();
    m_menu_file = new wxMenu();
    // The text after the tab makes wxWidgets register Ctrl+O as the item's accelerator, and Ctrl+S
    // below likewise; Save Log has none.
    m_menu_file->Append(ID_MENU_OPEN_PROFILE, m_language->Text(Text_Id::Menu_Open_Profile) + "\tCtrl+O");
    m_menu_file->Append(ID_MENU_SAVE_PROFILE, m_language->Text(Text_Id::Menu_Save_Profile) + "\tCtrl+S");
    m_menu_file->Append(ID_MENU_SAVE_LOG, m_language->Text(Text_Id::Menu_Save_Log));
    m_menu_file->AppendSeparator();
    m_menu_file->Append(ID_MENU_PRODUCTION, m_language->Text(Text_Id::Menu_Production));
    m_menu_file->AppendSeparator();
    m_menu_file->Append(ID_MENU_EXIT, m_language->Text(Text_Id::Menu_Exit));
    m_menu_bar->Append(m_menu_file, m_language->Text(Text_Id::Menu_File));
    m_menu_help = new wxMenu();
    m_menu_help->Append(ID_MENU_INTRO, m_language->menu_intro);
    m_menu_help->Append(ID_MENU_MACRO, m_language->menu_macro);
    m_menu_bar->Append(m_menu_help, m_language->menu_help);
    // From here the frame owns the bar and its menus; Set_Operator_Lock later enables and disables
    // the File items through m_menu_bar by their ids.
    SetMenuBar(m_menu_bar);
}
P8_INTERNAL_FAILURE

void Main_Frame::Init_Status_Bar()
try
{
    m_status_bar = new wxStatusBar(this, wxID_ANY);
    SetStatusBar(m_status_bar);
    // The widths add up to 720 (145 + 225 + 350), the frame's design width set in Init_View. Field
    // 0 holds the version, and field 1 the messages that the port checks and the polarity tips
    // write.
    const int widths[3] = {145, 225, 350};
    m_status_bar->SetFieldsCount(3, widths);
    m_status_bar->SetStatusText(Version_Label, 0);
    // Field 1 starts empty; Offer_Operations_On_Port clears it again whenever the chosen port
    // stops being a production slot.
    m_status_bar->SetStatusText(wxEmptyString, 1);

    // Placed in its field once the bar has a size (Place_Gauge): before, the field is narrower
    // than nothing.
    m_gauge = new wxGauge(m_status_bar, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    // A first placement; the size handler bound below repeats it each time the bar gets a new
    // size.
    Place_Gauge();
    // The range is 0 to 100 (set at construction), and the gauge starts empty.
    m_gauge->SetValue(0);
    m_gauge->Show();
    // The bar's height follows its font, and its fields the layout scale.
    m_status_bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Place_Gauge();
        // Skip lets the bar's own size handling run after the gauge has been moved; without it the
        // fields would keep their old layout.
        event.Skip();
    });
}
P8_INTERNAL_FAILURE

void Main_Frame::Init_Dialog()
try
{
    // One box, with no parent and a single OK button, made here and reused; its text and caption
    // start empty.
    m_message_dialog = new wxMessageDialog(nullptr, wxEmptyString, wxEmptyString, wxOK);
}
P8_INTERNAL_FAILURE

void Main_Frame::Init_View()
try
{
    // The frame's sizer holds only the panel, which stretches over the whole client area.
    auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
    // wxTAB_TRAVERSAL lets Tab move the focus from control to control on the panel.
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panel->SetBackgroundColour(Panel_Grey);

    auto* panel_sizer = new wxBoxSizer(wxVERTICAL);
    auto* upper_sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* left_column = new wxBoxSizer(wxVERTICAL);

    // --- configuration group
    auto* configs_sizer = new wxStaticBoxSizer(wxVERTICAL, m_panel, m_language->group_configs);
    // The group's controls are created as children of its static box, so that Lock_Controls
    // reaches them by walking down from the panel.
    wxStaticBox* configs = configs_sizer->GetStaticBox();
    // Copied into each number field: wxFILTER_DIGITS refuses any character that is not a digit,
    // though a field may still be left empty.
    const wxTextValidator digits(wxFILTER_DIGITS);

    // The tooltip repeats the text, so a label cut short by wxST_ELLIPSIZE_END can still be read
    // in full.
    auto label = [configs](const wxString& text, long style = 0) {
        auto* st = new wxStaticText(configs, wxID_ANY, text, wxDefaultPosition, Label_Size, style);
        st->SetToolTip(text);
        return st;
    };
    auto range_hint = [configs](const char* text) {
        return new wxStaticText(configs, wxID_ANY, text, wxDefaultPosition, Label_Size);
    };
    // Read-only boxes start with an empty list; Init_Data fills each one and selects the profile
    // default.
    auto choice_box = [configs](int id, int width) {
        return new wxComboBox(configs, id, "Combo!", wxDefaultPosition, wxSize(width, 25), 0,
                              nullptr, wxCB_READONLY);
    };
    // A max_length of 0 sets no limit. With 3, for example, the longest entry is 999, the top of
    // the hint beside the delay A field.
    auto number_field = [configs, &digits](int id, const wxString& value, int width, int max_length) {
        auto* tc = new wxTextCtrl(configs, id, value, wxDefaultPosition, wxSize(width, 25), 0, digits);
        if (max_length > 0)
            tc->SetMaxLength(max_length);
        return tc;
    };

    m_st_serial_port = label(m_language->label_serial_port);
    // This box is not read-only, so a port name can also be typed; Check_Serial_Port reads
    // whatever text it holds.
    m_cbb_serial = new wxComboBox(configs, ID_CBB_SERIAL, "Combo!", wxDefaultPosition, wxSize(110, 25));
    // wxRB_GROUP starts a group that TTL joins, so choosing one clears the other. USB is the
    // default, matching the baud rate that Init_Data sets.
    m_rb_usb = new wxRadioButton(configs, ID_RB_USB, "USB", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_rb_usb->SetValue(true);
    m_rb_ttl = new wxRadioButton(configs, ID_RB_TTL, "TTL");
    m_st_input_polarity = label(m_language->label_input_polarity, wxST_ELLIPSIZE_END);
    m_cbb_input_polarity = choice_box(ID_CBB_INPUT_POLARITY, 260);
    m_st_output_polarity = label(m_language->label_output_polarity, wxST_ELLIPSIZE_END);
    m_cbb_output_polarity = choice_box(ID_CBB_OUTPUT_POLARITY, 260);
    m_st_delay_mode = label(m_language->label_delay_mode);
    // The fields as a fresh window shows them: a profile's defaults, which the command-line
    // tool's --set starts from too.
    const Profile fresh;
    // Width 230 with no length limit; Init_Data then makes the field read-only, so only the tree
    // or an opened profile changes it.
    m_tc_delay_mode = number_field(ID_TC_DELAY_MODE, wxString::FromUTF8(fresh.mode), 230, 0);
    m_st_delay_a = label(m_language->label_delay_a);
    m_cbb_time_base_a = choice_box(ID_CBB_TIME_BASE_A, 110);
    m_tc_delay_a = number_field(ID_TC_DELAY_A, wxString::Format("%d", fresh.delay_a), 60, 3);
    m_st_range_a = range_hint(" ( 0 - 999 ) ");
    m_st_delay_c = label(m_language->label_delay_c);
    m_cbb_time_base_c = choice_box(ID_CBB_TIME_BASE_C, 110);
    m_tc_delay_c = number_field(ID_TC_DELAY_C, wxString::Format("%d", fresh.delay_c), 60, 3);
    m_st_range_c = range_hint(" ( 0 - 999 ) ");
    m_st_loop_l = label(m_language->label_loop_l);
    m_tc_loop_l = number_field(ID_TC_LOOP_L, wxString::Format("%d", fresh.loop_l), 80, 4);
    m_st_range_l = range_hint(" ( 0 - 9999 ) ");
    m_st_clock_calibration = label(m_language->label_clock_calibration, wxST_ELLIPSIZE_END);
    m_tc_clock_calibration =
        number_field(ID_TC_CLOCK_CALIBRATION, wxString::Format("%d", fresh.clock_calibration), 80, 3);
    m_st_range_clock = range_hint(" ( 0 - 100 ) ");
    // All three configuration buttons share one size, which keeps the centred button row even.
    const wxSize config_button(110, 35);
    m_btn_connect = new wxButton(configs, ID_BTN_CONNECT, m_language->button_connect,
                                 wxDefaultPosition, config_button);
    m_btn_read_configs = new wxButton(configs, ID_BTN_READ_CONFIGS, m_language->button_read_configs,
                                      wxDefaultPosition, config_button);
    m_btn_write_configs = new wxButton(configs, ID_BTN_WRITE_CONFIGS,
                                       m_language->button_write_configs, wxDefaultPosition,
                                       config_button);

    // Each control goes in at its own size with no border, and the row goes into the group with
    // proportion 1, so the rows share the group's height equally.
    auto row = [configs_sizer](std::initializer_list<wxWindow*> controls, int flag = wxEXPAND) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        for (wxWindow* control : controls)
            sizer->Add(control, 0, wxALL, 0);
        configs_sizer->Add(sizer, 1, flag, 5);
        return sizer;
    };
    {
        // The port row is built by hand because its radio buttons need the 5-pixel left and top
        // margins that row() does not give.
        auto* port_row = new wxBoxSizer(wxHORIZONTAL);
        port_row->Add(m_st_serial_port, 0, wxALL, 0);
        port_row->Add(m_cbb_serial, 0, wxALL, 0);
        port_row->Add(m_rb_usb, 0, wxLEFT | wxTOP, 5);
        port_row->Add(m_rb_ttl, 0, wxLEFT | wxTOP, 5);
        configs_sizer->Add(port_row, 1, wxEXPAND, 5);
    }
    row({m_st_input_polarity, m_cbb_input_polarity});
    row({m_st_output_polarity, m_cbb_output_polarity});
    row({m_st_delay_mode, m_tc_delay_mode});
    row({m_st_delay_a, m_cbb_time_base_a, m_tc_delay_a, m_st_range_a});
    row({m_st_delay_c, m_cbb_time_base_c, m_tc_delay_c, m_st_range_c});
    row({m_st_loop_l, m_tc_loop_l, m_st_range_l});
    row({m_st_clock_calibration, m_tc_clock_calibration, m_st_range_clock});
    {
        auto* button_row = new wxBoxSizer(wxHORIZONTAL);
        for (wxWindow* button : {m_btn_connect, m_btn_read_configs, m_btn_write_configs})
            button_row->Add(button, 0, wxRIGHT, 5);
        // Centred in the group rather than stretched, so the buttons keep their drawn size.
        configs_sizer->Add(button_row, 1, wxALIGN_CENTER, 5);
    }
    // Only this group has proportion 1 in the left column; the input/output and firmware groups
    // below keep their natural height.
    left_column->Add(configs_sizer, 1, wxEXPAND, 5);

    // --- input/output group
    auto* io_sizer = new wxStaticBoxSizer(wxHORIZONTAL, m_panel, m_language->group_io);
    wxStaticBox* io = io_sizer->GetStaticBox();
    const wxSize io_button(90, 35);
    auto* output_row = new wxBoxSizer(wxHORIZONTAL);
    // Stretch spacers at both ends (here and at 222) centre the lamp and its buttons in the row.
    output_row->Add(0, 0, 1, wxEXPAND, 5);
    // Starts with the coil-off picture; Coil_Bitmap_Click switches the lamp and the output state
    // that a write sends.
    m_bmp_output = new wxBitmapButton(io, ID_BMP_OUTPUT, wxBitmap(Coil_Off_Image), wxDefaultPosition,
                                      wxDefaultSize, wxBU_AUTODRAW);
    output_row->Add(m_bmp_output, 0, wxALIGN_CENTER, 5);
    auto* output_buttons = new wxBoxSizer(wxVERTICAL);
    m_btn_read_output = new wxButton(io, ID_BTN_READ_OUTPUT, m_language->button_read_output,
                                     wxDefaultPosition, io_button);
    m_btn_write_output = new wxButton(io, ID_BTN_WRITE_OUTPUT, m_language->button_write_output,
                                      wxDefaultPosition, io_button);
    output_buttons->Add(m_btn_read_output, 0, wxALL, 5);
    output_buttons->Add(m_btn_write_output, 0, wxALL, 5);
    output_row->Add(output_buttons, 0, wxALIGN_CENTER, 5);
    output_row->Add(0, 0, 1, wxEXPAND, 5);

    auto* input_row = new wxBoxSizer(wxHORIZONTAL);
    // The input lamp is a static bitmap, not a button, because the input is only ever read, never
    // set.
    m_bmp_input = new wxStaticBitmap(io, ID_BMP_INPUT, wxBitmap(Coil_Off_Image));
    input_row->Add(m_bmp_input, 0, wxALIGN_CENTER, 5);
    auto* input_buttons = new wxBoxSizer(wxVERTICAL);
    m_btn_read_input = new wxButton(io, ID_BTN_READ_INPUT, m_language->button_read_input,
                                    wxDefaultPosition, io_button);
    m_btn_trigger = new wxButton(io, ID_BTN_TRIGGER, m_language->button_trigger, wxDefaultPosition,
                                 io_button);
    input_buttons->Add(m_btn_read_input, 0, wxALL, 5);
    input_buttons->Add(m_btn_trigger, 0, wxALL, 5);
    input_row->Add(input_buttons, 0, wxALIGN_CENTER, 5);
    // Output and input rows take equal halves of the group's width.
    io_sizer->Add(output_row, 1, wxEXPAND, 5);
    io_sizer->Add(input_row, 1, wxEXPAND, 5);
    left_column->Add(io_sizer, 0, wxEXPAND, 5);

    // --- firmware group
    auto* firmware_sizer = new wxStaticBoxSizer(wxHORIZONTAL, m_panel, m_language->group_firmware);
    wxStaticBox* firmware = firmware_sizer->GetStaticBox();
    const wxSize firmware_button(100, 40);
    m_btn_standard_firmware = new wxButton(firmware, ID_BTN_STANDARD_FIRMWARE,
                                           m_language->button_standard_firmware,
                                           wxDefaultPosition, firmware_button);
    m_btn_quick_firmware = new wxButton(firmware, ID_BTN_QUICK_FIRMWARE,
                                        m_language->button_quick_firmware, wxDefaultPosition,
                                        firmware_button);
    m_btn_custom_firmware = new wxButton(firmware, ID_BTN_CUSTOM_FIRMWARE,
                                         m_language->button_custom_firmware, wxDefaultPosition,
                                         firmware_button);
    // The spacers before and after the buttons centre them in the group.
    firmware_sizer->Add(0, 0, 1, wxEXPAND, 5);
    for (wxWindow* button : {m_btn_standard_firmware, m_btn_quick_firmware, m_btn_custom_firmware})
        firmware_sizer->Add(button, 0, wxALL | wxALIGN_CENTER, 5);
    firmware_sizer->Add(0, 0, 1, wxEXPAND, 5);
    left_column->Add(firmware_sizer, 0, wxEXPAND, 5);
    upper_sizer->Add(left_column, 1, wxEXPAND, 5);

    // --- delay-mode tree
    auto* right_column = new wxBoxSizer(wxVERTICAL);
    m_tree_modes = new wxTreeCtrl(m_panel, ID_TREE_MODES, wxDefaultPosition, wxSize(300, 300),
                                  wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_TWIST_BUTTONS);
    m_tree_modes->SetBackgroundColour(Panel_Grey);
    right_column->Add(m_tree_modes, 1, wxEXPAND, 5);
    // Both columns have proportion 1, so the configuration side and the tree share the width
    // equally.
    upper_sizer->Add(right_column, 1, wxEXPAND, 5);
    panel_sizer->Add(upper_sizer, 1, wxEXPAND, 5);

    // 720 by 710 is the design size. It is set before the log group is added and before any
    // layout, so that the layout calls below work at this size.
    SetSize(720, 710);

    // --- traffic log
    auto* log_sizer = new wxStaticBoxSizer(wxVERTICAL, m_panel, m_language->group_log);
    // The list's parent is the group's static box. wxLB_EXTENDED allows several lines to be
    // selected at once, which Append_Log_Line respects and Selected_Log_Text copies.
    m_lb_log = new wxListBox(log_sizer->GetStaticBox(), ID_LB_LOG, wxDefaultPosition,
                             wxSize(705, 70), 0, nullptr, wxLB_EXTENDED);
    // A pixel short of the group's right edge: GTK draws a group's children inside its frame
    // line while the sizer gives them the group's whole width, which took the list's right
    // edge a pixel out of the window.
    log_sizer->Add(m_lb_log, 1, wxEXPAND | wxRIGHT, 1);
    // With proportion 1 here and for the upper part, the log and the upper part share the panel's
    // height equally.
    panel_sizer->Add(log_sizer, 1, wxEXPAND, 5);

    m_panel->SetSizer(panel_sizer);
    m_panel->Layout();
    // Fit sizes the panel to the minimum size its sizer asks for.
    panel_sizer->Fit(m_panel);

    frame_sizer->Add(m_panel, 1, wxEXPAND, 5);
    SetSizer(frame_sizer);
    Layout();
    // Every size above is as drawn (96 DPI, 100 % text); from here on they follow the screen.
    m_layout_design.Record(m_panel);
    // This comes after Record, so the sizes recorded are the unscaled ones that the factor
    // multiplies.
    Apply_Scale(Layout_Scale::For(this).Factor());
    // Centred after scaling, so the window is centred at its final size.
    Centre(wxBOTH);
}
P8_INTERNAL_FAILURE

void Main_Frame::Init_Data()
try
{
    // delay-mode tree: filled first
    Init_Tree_Ctrl_Data();

    // Get_Ports always puts the "none" text first, so the list is never empty, and selection 0
    // leaves no real port chosen until the user picks one.
    const wxArrayString ports = Get_Ports();
    if (!ports.IsEmpty())
        m_cbb_serial->Set(ports);
    m_cbb_serial->SetSelection(0);

    // Set replaces the whole list, and the selection is a plain index into the new list.
    auto fill = [](wxComboBox* box, const wxString* choices, int count, int selected) {
        box->Set(count, choices);
        box->SetSelection(selected);
    };
    const Profile fresh;
    // The count CONFIG_POLARITY_MAX + 1 covers the values 0 through the maximum, so a box's index
    // equals the configuration value; Open_Profile relies on this when it selects
    // profile.input_polarity directly.
    fill(m_cbb_input_polarity, m_language->input_polarity_choices, CONFIG_POLARITY_MAX + 1, fresh.input_polarity);
    fill(m_cbb_output_polarity, m_language->output_polarity_choices, CONFIG_POLARITY_MAX + 1, fresh.output_polarity);
    fill(m_cbb_time_base_a, m_language->time_base_choices, CONFIG_TIME_BASE_MAX + 1, fresh.time_base_a);
    fill(m_cbb_time_base_c, m_language->time_base_choices, CONFIG_TIME_BASE_MAX + 1, fresh.time_base_c);

    m_tc_delay_mode->SetEditable(false);
    // Matches the default USB radio button; Check_Serial_Port replaces it with the chosen link's
    // rate before each operation.
    m_baud_rate = USB_BAUD_RATE;
}
P8_INTERNAL_FAILURE

/*
 * Fills a Language's fields from the text catalogue. Set_Language first converts every catalogue
 * text of the chosen language from UTF-8 into m_texts. It then copies the named fields through the
 * Fields table, fills the list choices from runs of consecutive Text_Id values, and takes the
 * delay-mode texts from their own catalogue. Text looks an id up in m_texts afterwards, so the
 * fields and Text always agree on the language. Only Load_Language records the language in
 * language_code; the setters leave that code as it was.
 */
#include "window/language.h"

#include "platform/platform.h"
#include "protocol/delay_modes.h"
#include "protocol/internal_failure.h"

namespace
{
// Each field and the text of the catalogue it shows.
struct Field
{
    // A pointer to a wxString member of Language, so that one loop can assign every listed field.
    wxString Language::*member;
    Text_Id text;
};

// Each entry assigns one field, and the order does not matter. A field left out of this table is
// not set by Set_Language.
const Field Fields[] = {
    {&Language::title, Text_Id::Title},
    {&Language::caption_hint, Text_Id::Caption_Hint},
    {&Language::caption_error, Text_Id::Caption_Error},
    {&Language::menu_intro, Text_Id::Menu_Intro},
    {&Language::menu_macro, Text_Id::Menu_Macro},
    {&Language::msg_connect_ok, Text_Id::Msg_Connect_Ok},
    {&Language::msg_write_output_ok, Text_Id::Msg_Write_Output_Ok},
    {&Language::msg_read_output_ok, Text_Id::Msg_Read_Output_Ok},
    {&Language::msg_read_input_ok, Text_Id::Msg_Read_Input_Ok},
    {&Language::msg_write_configs_ok, Text_Id::Msg_Write_Configs_Ok},
    {&Language::msg_read_configs_ok, Text_Id::Msg_Read_Configs_Ok},
    {&Language::msg_firmware_update_ok, Text_Id::Msg_Firmware_Update_Ok},
    {&Language::msg_trigger_ok, Text_Id::Msg_Trigger_Ok},
    {&Language::err_port_number, Text_Id::Err_Port_Number},
    {&Language::err_port_empty, Text_Id::Err_Port_Empty},
    {&Language::err_port_unavailable, Text_Id::Err_Port_Unavailable},
    {&Language::err_range_a, Text_Id::Err_Range_A},
    {&Language::err_range_c, Text_Id::Err_Range_C},
    {&Language::err_range_l, Text_Id::Err_Range_L},
    {&Language::err_empty_a, Text_Id::Err_Empty_A},
    {&Language::err_empty_c, Text_Id::Err_Empty_C},
    {&Language::err_empty_l, Text_Id::Err_Empty_L},
    {&Language::err_mode_selection, Text_Id::Err_Mode_Selection},
    {&Language::err_not_initialised, Text_Id::Err_Not_Initialised},
    {&Language::err_resend_limit, Text_Id::Err_Resend_Limit},
    {&Language::err_range_clock, Text_Id::Err_Range_Clock},
    {&Language::err_empty_clock, Text_Id::Err_Empty_Clock},
    {&Language::err_wrong_model, Text_Id::Err_Wrong_Model},
    {&Language::err_reconnect, Text_Id::Err_Reconnect},
    {&Language::ask_firmware_update, Text_Id::Ask_Firmware_Update},
    {&Language::ask_not_admin, Text_Id::Ask_Not_Admin},
    {&Language::menu_help, Text_Id::Menu_Help},
    {&Language::group_configs, Text_Id::Group_Configs},
    {&Language::label_serial_port, Text_Id::Label_Serial_Port},
    {&Language::label_input_polarity, Text_Id::Label_Input_Polarity},
    {&Language::label_output_polarity, Text_Id::Label_Output_Polarity},
    {&Language::label_delay_mode, Text_Id::Label_Delay_Mode},
    {&Language::label_delay_a, Text_Id::Label_Delay_A},
    {&Language::label_delay_c, Text_Id::Label_Delay_C},
    {&Language::label_loop_l, Text_Id::Label_Loop_L},
    {&Language::label_clock_calibration, Text_Id::Label_Clock_Calibration},
    {&Language::button_connect, Text_Id::Button_Connect},
    {&Language::button_write_configs, Text_Id::Button_Write_Configs},
    {&Language::button_read_configs, Text_Id::Button_Read_Configs},
    {&Language::group_io, Text_Id::Group_Io},
    {&Language::button_read_output, Text_Id::Button_Read_Output},
    {&Language::button_write_output, Text_Id::Button_Write_Output},
    {&Language::button_read_input, Text_Id::Button_Read_Input},
    {&Language::button_trigger, Text_Id::Button_Trigger},
    {&Language::group_firmware, Text_Id::Group_Firmware},
    {&Language::button_standard_firmware, Text_Id::Button_Standard_Firmware},
    {&Language::button_quick_firmware, Text_Id::Button_Quick_Firmware},
    {&Language::button_custom_firmware, Text_Id::Button_Custom_Firmware},
    {&Language::group_log, Text_Id::Group_Log},
    {&Language::tree_root, Text_Id::Tree_Root},
    {&Language::status_restarting_port, Text_Id::Status_Restarting_Port},
    {&Language::status_port_restarted, Text_Id::Status_Port_Restarted},
    {&Language::status_verifying_model, Text_Id::Status_Verifying_Model},
    {&Language::status_reading_configs, Text_Id::Status_Reading_Configs},
    {&Language::status_writing_configs, Text_Id::Status_Writing_Configs},
    {&Language::status_writing_firmware, Text_Id::Status_Writing_Firmware},
    {&Language::label_website, Text_Id::Label_Website},
    {&Language::intro_text, Text_Id::Intro_Text},
    {&Language::custom_firmware_title, Text_Id::Custom_Firmware_Title},
    {&Language::label_version, Text_Id::Label_Version},
    {&Language::button_update, Text_Id::Button_Update},
    {&Language::button_cancel, Text_Id::Button_Cancel},
    {&Language::text_none, Text_Id::Text_None},
};

// The n-th of a run of texts in the catalogue (the choices of a list).
Text_Id Nth(Text_Id first, int n)
{
    // Relies on the catalogue placing a list's texts one after another from `first`:
    // Nth(Text_Id::Time_Base_0, 2) is the id two past Time_Base_0. No bound is checked here; Text
    // returns an empty string for an id at or past Count.
    return static_cast<Text_Id>(static_cast<int>(first) + n);
}
} // namespace

Language::Language()
try
{
    // The constructor only loads, so every Language is filled in the locale's language when it is
    // created.
    Load_Language();
}
P8_INTERNAL_FAILURE

Language::~Language() = default;

void Language::Load_Language()
try
{
    // language_code is set after Set_Language and only here, so Id() keeps reporting the locale's
    // language even after a later Set_Language call has switched the texts.
    const Language_Id language = Language_For_Locale(System_Locale_Is_Chinese());
    Set_Language(language);
    language_code = static_cast<long long>(language);
}
P8_INTERNAL_FAILURE

void Language::Set_Language(bool english)
{
    Set_Language(english ? Language_Id::English : Language_Id::Chinese);
}

void Language::Set_Language(Language_Id language)
try
{
    // m_texts must be filled first, because the field and choice loops below read it through Text.
    for (int i = 0; i < static_cast<int>(Text_Id::Count); ++i)
        m_texts[i] = wxString::FromUTF8(::Text(static_cast<Text_Id>(i), language));
    for (const Field& field : Fields)
        this->*field.member = Text(field.text);
    // The bounds are inclusive, giving CONFIG_POLARITY_MAX + 1 choices, which matches the arrays'
    // sizes. Input and output share the index because both lists have the same length.
    for (int i = 0; i <= CONFIG_POLARITY_MAX; ++i)
    {
        input_polarity_choices[i] = Text(Nth(Text_Id::Input_Polarity_0, i));
        output_polarity_choices[i] = Text(Nth(Text_Id::Output_Polarity_0, i));
    }
    for (int i = 0; i <= CONFIG_TIME_BASE_MAX; ++i)
        time_base_choices[i] = Text(Nth(Text_Id::Time_Base_0, i));
    // Delay_Mode_Count() must stay within the 122 entries of mode_texts. These texts come from the
    // delay-mode catalogue, not from m_texts, so Text cannot reach them.
    for (int i = 0; i < Delay_Mode_Count(); ++i)
        mode_texts[i] = wxString::FromUTF8(Delay_Mode_Text(i, language));
}
P8_INTERNAL_FAILURE

const wxString& Language::Text(Text_Id id) const
{
    // A shared empty string for ids outside the catalogue, so the returned reference always refers
    // to a live object, even for Text_Id::Count or a negative id.
    static const wxString none;
    const int index = static_cast<int>(id);
    return index >= 0 && index < static_cast<int>(Text_Id::Count) ? m_texts[index] : none;
}

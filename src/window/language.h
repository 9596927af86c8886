#pragma once
// Every text the user reads, in one language, taken from the text catalogue (protocol/texts).
// The language is chosen once, from the system locale, when the object is built; nothing
// switches it later.

#include <wx/string.h>

#include "protocol/config_block.h"
#include "protocol/texts.h"

class Language
{
public:
    Language();
    ~Language();

    // Chinese for a locale of the People's Republic of China, English otherwise.
    void Load_Language();
    // false: every text in Chinese, true: in English. Leaves language_code alone.
    void Set_Language(bool english);
    // Every text in that language. Leaves language_code alone.
    void Set_Language(Language_Id language);

    wxString title;
    wxString caption_hint;
    wxString caption_error;
    wxString menu_intro;
    wxString menu_macro;
    wxString msg_connect_ok;
    wxString msg_write_output_ok;
    wxString msg_read_output_ok;
    wxString msg_read_input_ok;
    wxString msg_write_configs_ok;
    wxString msg_read_configs_ok;
    wxString msg_firmware_update_ok;
    wxString msg_trigger_ok;
    wxString err_port_number;
    wxString err_port_empty;
    wxString err_port_unavailable;
    wxString err_range_a;
    wxString err_range_c;
    wxString err_range_l;
    wxString err_empty_a;
    wxString err_empty_c;
    wxString err_empty_l;
    wxString err_mode_selection;
    wxString err_not_initialised;
    wxString err_resend_limit;
    wxString err_range_clock;
    wxString err_empty_clock;
    wxString err_wrong_model;
    wxString err_reconnect;
    wxString ask_firmware_update;
    wxString ask_not_admin;
    wxString menu_help;
    wxString group_configs;
    wxString label_serial_port;
    wxString label_input_polarity;
    wxString label_output_polarity;
    wxString label_delay_mode;
    wxString label_delay_a;
    wxString label_delay_c;
    wxString label_loop_l;
    wxString label_clock_calibration;
    wxString button_connect;
    wxString button_write_configs;
    wxString button_read_configs;
    wxString group_io;
    wxString button_read_output;
    wxString button_write_output;
    wxString button_read_input;
    wxString button_trigger;
    wxString group_firmware;
    wxString button_standard_firmware;
    wxString button_quick_firmware;
    wxString button_custom_firmware;
    wxString group_log;
    wxString tree_root;
    // The delay-mode catalogue: five group captions, then the captions and
    // descriptions of the tree items in catalogue order.
    wxString mode_texts[122];
    wxString input_polarity_choices[CONFIG_POLARITY_MAX + 1];
    wxString output_polarity_choices[CONFIG_POLARITY_MAX + 1];
    wxString time_base_choices[CONFIG_TIME_BASE_MAX + 1];
    wxString status_restarting_port;
    wxString status_port_restarted;
    wxString status_verifying_model;
    wxString status_reading_configs;
    wxString status_writing_configs;
    wxString status_writing_firmware;
    wxString label_website;
    wxString intro_text;
    wxString custom_firmware_title;
    wxString label_version;
    wxString button_update;
    wxString button_cancel;
    wxString text_none;

    // 0 = Chinese, 1 = English: the values of Language_Id.
    long long language_code = 1;

    // Any text of the catalogue in the language of the fields.
    const wxString& Text(Text_Id id) const;
    // The language the locale chose (language_code).
    Language_Id Id() const { return static_cast<Language_Id>(language_code); }

private:
    wxString m_texts[static_cast<int>(Text_Id::Count)];
};

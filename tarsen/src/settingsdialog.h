#pragma once

struct ApplicationProperties;

enum SettingsDialogResult
{
    // Run: the record holds the choices.
    SETTINGS_RUN,
    // Cancel, Escape or the close box: the record is left untouched.
    SETTINGS_CANCEL,
    // No display could be opened for the dialog (reported in the log and on
    // standard error): the program cannot show anything and must not start.
    SETTINGS_NO_DISPLAY
};

// Shows the modal settings dialog on the record.
SettingsDialogResult showSettingsDialog(ApplicationProperties& settings);

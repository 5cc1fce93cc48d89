#pragma once

struct ApplicationProperties;

// Shows the modal settings dialog on the record. Returns true for Run (the
// record then holds the choices) and false for Cancel, Escape or the close box
// (the record is left untouched). A dialog that cannot be shown, for want of a
// display, counts as Run with the record as the caller filled it.
bool showSettingsDialog(ApplicationProperties& settings);

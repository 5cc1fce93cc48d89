#pragma once

#include <string>
#include <utility>
#include <vector>

struct ApplicationProperties;

// One display mode as the display reports it.
struct DisplayModeInfo
{
    int width;
    int height;
    int bitsPerPixel;
};

// True when height equals width * d / n in integer arithmetic (product first,
// then a truncating division): 16:9 accepts 1366 x 768 but not 1360 x 768.
bool isAspect(int width, int height, int n, int d);

// The logic of the settings dialog, apart from any toolkit: which display modes
// it lists and preselects, the state of its check boxes and sliders, and what
// Run stores. The view shows this state and forwards the user's actions.
class SettingsDialogModel
{
public:
    static const int MAX_MODES = 4096;
    static const int SLIDER_POSITIONS = 5;

    // Edits the record in place, and only on run().
    explicit SettingsDialogModel(ApplicationProperties& settings);

    // Fills the lists and controls from the record and the display's modes in
    // the order the display enumerates them.
    void initiate(const std::vector<DisplayModeInfo>& modes);

    // The dialog's caption: the record's title.
    const std::string& getTitle() const;

    // Resolution list: item i shows mode i as "%d * %d"; -1 selects nothing.
    const std::vector<std::pair<int, int>>& getModes() const { return m_modes; }
    const std::vector<std::string>& getItems() const { return m_items; }
    int getSelection() const { return m_selection; }
    void select(int item);

    bool isFullscreen() const { return m_fullscreen; }
    bool isAlwaysOnTop() const { return m_alwaysOnTop; }
    // Always on top can be changed only while Fullscreen is unchecked.
    bool isAlwaysOnTopEnabled() const { return !m_fullscreen; }
    bool isVerticalSync() const { return m_verticalSync; }
    // Checking Fullscreen clears and disables Always on top; unchecking enables it again.
    void setFullscreen(bool checked);
    void setAlwaysOnTop(bool checked);
    void setVerticalSync(bool checked);

    // Sliders over {1, 2, 4, 8, 16}; positions outside 0..4 are clamped. The
    // setters return the position the slider is to show.
    bool isMultisamplingEnabled() const { return m_multisamplingEnabled; }
    int getMultisamplingPosition() const { return m_multisamplingPosition; }
    const std::string& getMultisamplingLabel() const { return m_multisamplingLabel; }
    int setMultisamplingPosition(int position);

    bool isAnisotropyEnabled() const { return m_anisotropyEnabled; }
    int getAnisotropyPosition() const { return m_anisotropyPosition; }
    const std::string& getAnisotropyLabel() const { return m_anisotropyLabel; }
    int setAnisotropyPosition(int position);

    // Run: stores the choices into the record. With nothing selected the
    // record keeps its size.
    void run();

private:
    void addMode(int width, int height);

    ApplicationProperties& m_settings;
    std::vector<std::pair<int, int>> m_modes;
    std::vector<std::string> m_items;
    int m_selection;
    bool m_fullscreen;
    bool m_alwaysOnTop;
    bool m_verticalSync;
    bool m_multisamplingEnabled;
    int m_multisamplingPosition;
    std::string m_multisamplingLabel;
    bool m_anisotropyEnabled;
    int m_anisotropyPosition;
    std::string m_anisotropyLabel;
};

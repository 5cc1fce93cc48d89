/*
 * Holds the dialog's editable copy of the display settings and writes it back to the record only
 * in run. initiate must be called first: it filters the available modes into a list of sizes with
 * display labels, finds the current size in that list, and copies the flags and slider states from
 * the record. The setters keep the rules between options: fullscreen clears always-on-top, and a
 * disabled option ignores changes. Slider positions are indices into fixed tables of values.
 */
#include "settingsmodel.h"

#include "app/applicationproperties.h"
#include "math/mathutil.h"

#include <cstdio>

namespace
{
// Slider position p means the value at index p.
const int MULTISAMPLING_VALUES[SettingsDialogModel::SLIDER_POSITIONS] = {1, 2, 4, 8, 16};
const int ANISOTROPY_VALUES[SettingsDialogModel::SLIDER_POSITIONS] = {1, 2, 4, 8, 16};

// For example, 16 gives "16x".
std::string sliderLabel(int value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%dx", value);
    return text;
}

// An enabled slider goes to the requested position, clamped to the table, and
// shows its value; a disabled one stays. Returns the position to show.
int moveSlider(bool enabled, int requested, const int* values, int& position, std::string& label)
{
    // Example: a request for position 7 on an enabled slider is clamped to 4, and the label
    // becomes "16x". On a disabled slider the position and the label stay as they were.
    if (enabled)
    {
        position = clamp(requested, 0, SettingsDialogModel::SLIDER_POSITIONS - 1);
        label = sliderLabel(values[position]);
    }
    return position;
}
}

bool isAspect(int width, int height, int n, int d)
{
    if (n == 0)
        return false;
    // The height must equal width·d/n with the fraction dropped. 1920 × 1080 passes as 16:9
    // (1920·9/16 = 1080), and so does 1366 × 768 (12294/16 = 768.375, which truncates to 768). The
    // long long keeps the product from overflowing.
    return height == static_cast<int>(static_cast<long long>(width) * d / n);
}

SettingsDialogModel::SettingsDialogModel(ApplicationProperties& settings)
    : m_settings(settings),
      m_selection(-1),
      m_fullscreen(false),
      m_alwaysOnTop(false),
      m_verticalSync(false),
      m_multisamplingEnabled(true),
      m_multisamplingPosition(0),
      m_multisamplingLabel("1x"),
      m_anisotropyEnabled(true),
      m_anisotropyPosition(0),
      m_anisotropyLabel("1x")
{
}

void SettingsDialogModel::addMode(int width, int height)
{
    char text[501];
    std::snprintf(text, sizeof(text), "%d * %d", width, height);
    // m_modes and m_items grow together, so an index means the same mode in both.
    m_modes.emplace_back(width, height);
    m_items.emplace_back(text);
}

void SettingsDialogModel::initiate(const std::vector<DisplayModeInfo>& modes)
{
    // Everything is rebuilt, so calling initiate again does not append to the old list.
    m_modes.clear();
    m_items.clear();
    m_selection = -1;

    for (const DisplayModeInfo& mode : modes)
    {
        // The cap is checked before the filters, so the list stops at MAX_MODES accepted modes.
        if (int(m_modes.size()) >= MAX_MODES)
            break;
        int w = mode.width, h = mode.height;
        if (w < 640 || h < 400)
            continue;
        if (!isAspect(w, h, 16, 9) && !isAspect(w, h, 16, 10))
            continue;
        if (mode.bitsPerPixel != m_settings.colorBits)
            continue;
        // Only consecutive duplicates are dropped.
        if (!m_modes.empty() && m_modes.back().first == w && m_modes.back().second == h)
            continue;
        // The index is taken before addMode, so it points at the mode about to be added; if the
        // same size appears again later, not next to this one, the later entry wins.
        if (w == m_settings.width && h == m_settings.height)
            m_selection = int(m_modes.size());
        addMode(w, h);
    }

    // No exact size: the last mode of the same width.
    if (m_selection < 0)
    {
        // Picks the last mode whose width matches the record's; if none matches, the selection
        // stays −1 and run leaves the record's size as it is.
        for (size_t i = 0; i < m_modes.size(); ++i)
        {
            if (m_modes[i].first != m_settings.width)
                continue;
            m_selection = int(i);
            if (m_modes[i].second == m_settings.height)
                break;
        }
    }

    m_alwaysOnTop = m_settings.alwaysOnTop;
    m_fullscreen = m_settings.fullscreen;
    m_verticalSync = m_settings.vsync;

    // Both sliders start at position 0 whatever value the record holds; multisampling is enabled
    // unless the record's samples is 1, and anisotropy unless it is 0.
    m_multisamplingPosition = 0;
    m_multisamplingEnabled = m_settings.samples != 1;
    m_multisamplingLabel = sliderLabel(MULTISAMPLING_VALUES[0]);
    m_anisotropyPosition = 0;
    m_anisotropyEnabled = m_settings.anisotropy != 0;
    m_anisotropyLabel = sliderLabel(ANISOTROPY_VALUES[0]);
}

const std::string& SettingsDialogModel::getTitle() const
{
    return m_settings.title;
}

void SettingsDialogModel::select(int item)
{
    // An index outside the list clears the selection instead of keeping an invalid one.
    m_selection = (item >= 0 && item < int(m_modes.size())) ? item : -1;
}

void SettingsDialogModel::setFullscreen(bool checked)
{
    m_fullscreen = checked;
    if (checked)
        m_alwaysOnTop = false;
}

void SettingsDialogModel::setAlwaysOnTop(bool checked)
{
    // Ignored while the option is disabled, so the flag cannot be set behind a greyed-out box.
    if (isAlwaysOnTopEnabled())
        m_alwaysOnTop = checked;
}

void SettingsDialogModel::setVerticalSync(bool checked)
{
    m_verticalSync = checked;
}

int SettingsDialogModel::setMultisamplingPosition(int position)
{
    return moveSlider(m_multisamplingEnabled, position, MULTISAMPLING_VALUES, m_multisamplingPosition,
                      m_multisamplingLabel);
}

int SettingsDialogModel::setAnisotropyPosition(int position)
{
    return moveSlider(m_anisotropyEnabled, position, ANISOTROPY_VALUES, m_anisotropyPosition, m_anisotropyLabel);
}

// The size is written only for a valid selection; the flags and both slider values are always
// written, so a slider that was never moved stores 1.
void SettingsDialogModel::run()
{
    if (m_selection >= 0 && m_selection < int(m_modes.size()))
    {
        m_settings.width = m_modes[m_selection].first;
        m_settings.height = m_modes[m_selection].second;
    }
    m_settings.fullscreen = m_fullscreen;
    m_settings.alwaysOnTop = m_alwaysOnTop;
    m_settings.vsync = m_verticalSync;
    m_settings.samples = MULTISAMPLING_VALUES[m_multisamplingPosition];
    m_settings.anisotropy = ANISOTROPY_VALUES[m_anisotropyPosition];
}

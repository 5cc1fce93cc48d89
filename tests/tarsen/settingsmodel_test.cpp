/*
 * Drives the settings dialog's model against a record filled by setTarsenProperties, with no
 * window shown. initiate takes the display modes and keeps only the wide ones of the configured
 * depth. It also drops consecutive repeats, caps the list and preselects the record's size.
 * select, the checkbox setters and the slider positions then edit the model's own state. Only run
 * writes that state back, so a model dropped without run leaves the record untouched. The record's
 * samples and anisotropy decide which sliders are enabled, and fullscreen disables always-on-top.
 */
#include "settingsmodel.h"
#include "tarsenproperties.h"

#include "app/applicationproperties.h"

#include <gtest/gtest.h>

namespace
{
// The record as the application fills it before showing the dialog.
ApplicationProperties applicationSettings()
{
    // As the later tests show, this record holds 1280 × 720, one sample, vsync on and fullscreen
    // off.
    ApplicationProperties settings;
    setTarsenProperties(settings);
    return settings;
}

std::vector<DisplayModeInfo> modes32(const std::vector<std::pair<int, int>>& sizes)
{
    std::vector<DisplayModeInfo> modes;
    for (const auto& size : sizes)
        modes.push_back({size.first, size.second, 32});
    return modes;
}

void expectSameRecord(const ApplicationProperties& a, const ApplicationProperties& b)
{
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.colorBits, b.colorBits);
    EXPECT_EQ(a.depthBits, b.depthBits);
    EXPECT_EQ(a.stencilBits, b.stencilBits);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.fullscreen, b.fullscreen);
    EXPECT_EQ(a.vsync, b.vsync);
    EXPECT_EQ(a.showCursor, b.showCursor);
    EXPECT_EQ(a.alwaysOnTop, b.alwaysOnTop);
    EXPECT_EQ(a.resizable, b.resizable);
    EXPECT_EQ(a.OpenGLVersion, b.OpenGLVersion);
    EXPECT_EQ(a.sRGB, b.sRGB);
    EXPECT_EQ(a.anisotropy, b.anisotropy);
    EXPECT_EQ(a.screenAspect, b.screenAspect);
    EXPECT_EQ(a.aspect, b.aspect);
}
}

TEST(IsAspect, ComparesWithTheTruncatedProduct)
{
    struct Case
    {
        int width, height, n, d;
        bool expected;
    };
    const Case cases[] = {
        {1920, 1080, 16, 9, true},   {1920, 1200, 16, 10, true}, {1920, 1200, 16, 9, false},
        {1366, 768, 16, 9, true},    {1360, 768, 16, 9, false},  {1280, 1024, 16, 9, false},
        {1280, 1024, 16, 10, false}, {800, 600, 16, 9, false},   {640, 360, 16, 9, true},
        {640, 400, 16, 10, true},    {1365, 767, 16, 9, true},   {0, 0, 16, 9, true},
        {1920, 1080, 0, 9, false},
    };
    // The height must equal width × d / n in integer arithmetic. 1366 × 9 / 16 = 768.375 truncates
    // to 768 and 1365 × 9 / 16 to 767, both matching; 1360 gives 765 and fails. 0 × 0 matches, and
    // a zero n gives false.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, isAspect(c.width, c.height, c.n, c.d))
            << c.width << "x" << c.height << " " << c.n << ":" << c.d;
}

TEST(SettingsDialogModel, ListsOnlyWideModesOfTheConfiguredDepth)
{
    ApplicationProperties settings = applicationSettings();
    SettingsDialogModel model(settings);
    // Both 1920 modes are wide, while 1280 × 1024 and 800 × 600 are not. Nothing is preselected
    // because no listed mode is 1280 wide.
    model.initiate(modes32({{1920, 1080}, {1920, 1200}, {1280, 1024}, {800, 600}}));
    EXPECT_EQ((std::vector<std::string>{"1920 * 1080", "1920 * 1200"}), model.getItems());
    EXPECT_EQ(-1, model.getSelection());
}

TEST(SettingsDialogModel, FilterCases)
{
    struct Case
    {
        DisplayModeInfo mode;
        bool listed;
    };
    const Case cases[] = {
        {{1366, 768, 32}, true},  // 1366 * 9 / 16 truncates to 768
        {{1360, 768, 32}, false}, // 765
        {{640, 360, 32}, false},  // 16:9 but lower than 400
        {{640, 400, 32}, true},   // 16:10
        {{639, 400, 32}, false},
        {{1280, 720, 16}, false}, // other colour depth
        {{1280, 720, 24}, false},
        {{1280, 720, 32}, true},
    };
    // 639 × 400 fails both ratios: 639 × 10 / 16 truncates to 399 and 639 × 9 / 16 to 359.
    for (const Case& c : cases)
    {
        ApplicationProperties settings = applicationSettings();
        SettingsDialogModel model(settings);
        model.initiate({c.mode});
        EXPECT_EQ(c.listed ? 1u : 0u, model.getItems().size())
            << c.mode.width << "x" << c.mode.height << "x" << c.mode.bitsPerPixel;
    }
}

TEST(SettingsDialogModel, DropsOnlyConsecutiveDuplicatesAndKeepsItemsInStepWithModes)
{
    ApplicationProperties settings = applicationSettings();
    SettingsDialogModel model(settings);
    // The 16-bit entry is filtered out before repeats are compared. So the first, second and
    // fourth entries form one run, and the list becomes 1920, 1680, 1920.
    model.initiate({{1920, 1080, 32}, {1920, 1080, 32}, {1920, 1080, 16}, {1920, 1080, 32}, {1680, 1050, 32},
                    {1920, 1080, 32}});
    EXPECT_EQ((std::vector<std::string>{"1920 * 1080", "1680 * 1050", "1920 * 1080"}), model.getItems());
    // getModes keeps the same length and order as getItems, so an item index selects the matching
    // size.
    ASSERT_EQ(3u, model.getModes().size());
    EXPECT_EQ(std::make_pair(1680, 1050), model.getModes()[1]);
}

TEST(SettingsDialogModel, PreselectsTheSettingsSizeOrTheLastModeOfTheSameWidth)
{
    struct Case
    {
        std::vector<std::pair<int, int>> sizes;
        int selection;
    };
    const Case cases[] = {
        {{{1280, 720}, {1920, 1080}}, 0},
        {{{1280, 720}, {1920, 1080}, {1280, 720}}, 2},              // a later equal entry wins
        {{{1024, 576}, {1280, 800}, {1920, 1080}}, 1},              // same width
        {{{1280, 800}, {1920, 1080}, {1280, 800}, {1600, 900}}, 2}, // last of the same width
        {{{1920, 1080}}, -1},
        {{}, -1},
    };
    // The record asks for 1280 × 720. An exact match wins, the last one if repeated; otherwise the
    // last listed mode of width 1280 wins, as in the 1280 × 800 rows. With no such mode, or no
    // modes, the selection is -1.
    for (const Case& c : cases)
    {
        ApplicationProperties settings = applicationSettings();
        SettingsDialogModel model(settings);
        model.initiate(modes32(c.sizes));
        EXPECT_EQ(c.selection, model.getSelection()) << "modes: " << c.sizes.size();
    }
}

TEST(SettingsDialogModel, RunStoresTheSelectedModeOrKeepsTheSizeWhenNothingIsSelected)
{
    ApplicationProperties settings = applicationSettings();
    SettingsDialogModel model(settings);
    model.initiate(modes32({{1920, 1080}}));
    EXPECT_EQ(-1, model.getSelection());
    // With nothing selected, run leaves the record's 1280 × 720 in place.
    model.run();
    EXPECT_EQ(1280, settings.width);
    EXPECT_EQ(720, settings.height);

    model.select(0);
    model.run();
    EXPECT_EQ(1920, settings.width);
    EXPECT_EQ(1080, settings.height);

    // An out-of-range index clears the selection instead of keeping item 0.
    model.select(5); // no such item
    EXPECT_EQ(-1, model.getSelection());
}

TEST(SettingsDialogModel, ApplicationSettingsDisableMultisamplingAndLetAnisotropyReachSixteen)
{
    ApplicationProperties settings = applicationSettings();
    SettingsDialogModel model(settings);
    model.initiate(modes32({{1280, 720}}));
    EXPECT_EQ("Tarsen / Velmora", model.getTitle());
    // The record's single sample disables the multisampling slider, so it stays at 1x and ignores
    // moves.
    EXPECT_FALSE(model.isMultisamplingEnabled());
    EXPECT_EQ("1x", model.getMultisamplingLabel());
    EXPECT_EQ(0, model.setMultisamplingPosition(3)); // a disabled slider does not move
    EXPECT_TRUE(model.isAnisotropyEnabled());
    EXPECT_EQ(0, model.getAnisotropyPosition());
    EXPECT_EQ("1x", model.getAnisotropyLabel());

    struct Step
    {
        int requested, shown;
        const char* label;
    };
    // Position p shows 2^p x and is clamped to 0..4: 9 becomes 4 (16x) and -2 becomes 0 (1x).
    const Step steps[] = {{1, 1, "2x"}, {2, 2, "4x"}, {3, 3, "8x"}, {4, 4, "16x"}, {9, 4, "16x"}, {-2, 0, "1x"}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(step.shown, model.setAnisotropyPosition(step.requested));
        EXPECT_EQ(step.label, model.getAnisotropyLabel());
    }
    model.setAnisotropyPosition(4);
    // run writes the slider's value, 16, and leaves samples at 1.
    model.run();
    EXPECT_EQ(16, settings.anisotropy);
    EXPECT_EQ(1, settings.samples);
    EXPECT_TRUE(settings.vsync);
    EXPECT_FALSE(settings.fullscreen);
}

TEST(SettingsDialogModel, SlidersStartAtTheirFirstValueWhateverTheRecordHolds)
{
    ApplicationProperties settings = applicationSettings();
    settings.samples = 4;
    settings.anisotropy = 0;
    SettingsDialogModel model(settings);
    model.initiate({});
    // Four samples enable multisampling and anisotropy 0 disables that slider, yet both sliders
    // start at position 0. run then writes anisotropy 1, the first value, over the record's 0.
    EXPECT_TRUE(model.isMultisamplingEnabled());
    EXPECT_EQ(0, model.getMultisamplingPosition());
    EXPECT_FALSE(model.isAnisotropyEnabled());
    EXPECT_EQ(2, model.setMultisamplingPosition(2));
    EXPECT_EQ("4x", model.getMultisamplingLabel());
    model.run();
    EXPECT_EQ(4, settings.samples);
    EXPECT_EQ(1, settings.anisotropy);
}

TEST(SettingsDialogModel, FullscreenClearsAndDisablesAlwaysOnTop)
{
    ApplicationProperties settings = applicationSettings();
    settings.alwaysOnTop = true;
    SettingsDialogModel model(settings);
    model.initiate({});
    EXPECT_TRUE(model.isAlwaysOnTop());
    EXPECT_TRUE(model.isAlwaysOnTopEnabled());

    // Turning fullscreen on clears and locks always-on-top. Turning it off unlocks the box but
    // leaves it cleared.
    model.setFullscreen(true);
    EXPECT_TRUE(model.isFullscreen());
    EXPECT_FALSE(model.isAlwaysOnTop());
    EXPECT_FALSE(model.isAlwaysOnTopEnabled());
    model.setAlwaysOnTop(true); // disabled: no effect
    EXPECT_FALSE(model.isAlwaysOnTop());

    model.setFullscreen(false);
    EXPECT_TRUE(model.isAlwaysOnTopEnabled());
    EXPECT_FALSE(model.isAlwaysOnTop()); // not restored
    model.setAlwaysOnTop(true);
    model.setVerticalSync(false);
    model.run();
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_TRUE(settings.alwaysOnTop);
    EXPECT_FALSE(settings.vsync);
}

TEST(SettingsDialogModel, FullscreenRecordOpensWithAlwaysOnTopDisabledButChecked)
{
    ApplicationProperties settings = applicationSettings();
    settings.fullscreen = true;
    settings.alwaysOnTop = true;
    SettingsDialogModel model(settings);
    model.initiate({});
    // Unlike setFullscreen, a record that is already fullscreen keeps always-on-top checked; it is
    // only disabled.
    EXPECT_TRUE(model.isFullscreen());
    EXPECT_TRUE(model.isAlwaysOnTop());
    EXPECT_FALSE(model.isAlwaysOnTopEnabled());
}

TEST(SettingsDialogModel, CancelLeavesEveryFieldAsTheCallerSetIt)
{
    ApplicationProperties settings = applicationSettings();
    const ApplicationProperties original = settings;
    {
        // The model lives only in this block, and its edits never reach the record because run is
        // not called.
        SettingsDialogModel model(settings);
        model.initiate(modes32({{1920, 1080}, {1280, 720}}));
        model.select(0);
        model.setFullscreen(true);
        model.setVerticalSync(false);
        model.setAnisotropyPosition(3);
        // Cancel: the dialog ends without run().
    }
    expectSameRecord(original, settings);
}

TEST(SettingsDialogModel, ListHoldsAtMost4096Modes)
{
    std::vector<DisplayModeInfo> modes;
    // Odd i gives 1920 × 1080 and even i 1280 × 720, so no two neighbours repeat. All 5000 pass
    // the filter and meet the cap of MAX_MODES, 4096.
    for (int i = 0; i < 5000; ++i)
        modes.push_back(i % 2 ? DisplayModeInfo{1920, 1080, 32} : DisplayModeInfo{1280, 720, 32});
    ApplicationProperties settings = applicationSettings();
    SettingsDialogModel model(settings);
    model.initiate(modes);
    EXPECT_EQ(size_t(SettingsDialogModel::MAX_MODES), model.getItems().size());
    // Index 4095 holds 1920 × 1080, so the last 1280 × 720 kept is 4094. Modes past the cap play
    // no part in the preselection.
    EXPECT_EQ(4094, model.getSelection()); // the last 1280 x 720 in the list
}

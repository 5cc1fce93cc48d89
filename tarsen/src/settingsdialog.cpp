/*
 * Shows a modal settings window and reports whether the user chose Run, chose Cancel or had no
 * display. showSettingsDialog opens the X display for the toolkit, lists the display modes and
 * fills a SettingsDialogModel from the record. SettingsDialogView lays out widgets in dialog
 * units, and every widget callback calls one model setter and then refresh, which copies the whole
 * model state back into the widgets, so the model is the one source of what is shown. runModal
 * runs the event loop until a callback hides the window or SIGINT or SIGTERM arrives, and only Run
 * writes to the record, through the model.
 */
#include "settingsdialog.h"

#include "displaymodes.h"
#include "rgbpicture.h"
#include "settingsmodel.h"

#include "app/applicationproperties.h"
#include "app/displayconnection.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/x.H>

#include <csignal>
#include <memory>

namespace
{
// Passed to xclass as the window's class name.
const char* const DIALOG_CLASS = "tarsen-settings";
// The longest the dialog waits for an event before it looks for a stop signal.
const double SIGNAL_POLL_SECONDS = 0.25;

// Written only by the handler and read by the event loop; volatile sig_atomic_t is the type a
// signal handler may write and the main flow then read.
volatile std::sig_atomic_t s_stopRequested = 0;

void onStopSignal(int)
{
    // Only a flag is set here, because a handler can interrupt the toolkit at any point; runModal
    // acts on it.
    s_stopRequested = 1;
}

// While alive, SIGINT and SIGTERM (unless the process ignores them) cancel the
// dialog like its close box, instead of killing the process.
class StopSignals
{
public:
    StopSignals()
    {
        // Cleared first so that a signal caught during an earlier dialog does not cancel this one.
        s_stopRequested = 0;
        struct sigaction action = {};
        action.sa_handler = &onStopSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < SIGNAL_COUNT; ++i)
        {
            // The handler is installed only after the previous action was read and found not to be
            // SIG_IGN; the && chain stops at the first failure, and m_caught records which signals
            // were really taken over.
            m_caught[i] = sigaction(SIGNALS[i], nullptr, &m_previous[i]) == 0 && m_previous[i].sa_handler != SIG_IGN &&
                          sigaction(SIGNALS[i], &action, nullptr) == 0;
        }
    }
    ~StopSignals()
    {
        // Restores only the signals this object took over, so an ignored signal stays ignored and
        // a failed install is not undone.
        for (int i = 0; i < SIGNAL_COUNT; ++i)
            if (m_caught[i])
                sigaction(SIGNALS[i], &m_previous[i], nullptr);
    }
    // Copying is deleted because each copy's destructor would restore the saved actions again.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static bool requested() { return s_stopRequested != 0; }

private:
    static const int SIGNAL_COUNT = 2;
    static constexpr int SIGNALS[SIGNAL_COUNT] = {SIGINT, SIGTERM};
    struct sigaction m_previous[SIGNAL_COUNT];
    bool m_caught[SIGNAL_COUNT];
};
const char* const PICTURE_PATH = "data/settings.png";

// The layout is drawn in dialog units (Tahoma 8 pt); a unit is 1.5 pixels
// across and 1.625 pixels down.
int px(int units)
{
    // Integer arithmetic, multiplying before dividing; for example px(318) = 477 and py(105) =
    // 1365 / 8 = 170, with the fraction dropped.
    return units * 3 / 2;
}
int py(int units)
{
    return units * 13 / 8;
}

// The toolkit side of the dialog: widgets laid out after the resource
// template, showing the model's state and forwarding every action to it.
class SettingsDialogView
{
public:
    explicit SettingsDialogView(SettingsDialogModel& model) : m_model(model), m_result(false) { build(); }

    // m_result is set by onRun or onCancel before they hide the window, which ends the loop. The
    // wait timeout makes the loop wake up and see a stop signal even when no event arrives. The
    // handlers are restored when signals goes out of scope on return.
    bool runModal()
    {
        StopSignals signals;
        m_window->show();
        while (m_window->shown() && !StopSignals::requested())
            Fl::wait(SIGNAL_POLL_SECONDS);
        if (StopSignals::requested())
        {
            // A stop signal counts as cancel, so the record is left untouched.
            m_result = false;
            m_window->hide();
        }
        return m_result;
    }

private:
    Fl_Box* staticText(int x, int y, int w, int h, const char* text, Fl_Align align)
    {
        Fl_Box* box = new Fl_Box(px(x), py(y), px(w), py(h), text);
        // FL_ALIGN_INSIDE keeps the caption within the box rather than beside it.
        box->align(align | FL_ALIGN_INSIDE);
        box->labelsize(FONT_SIZE);
        return box;
    }

    Fl_Check_Button* checkBox(int x, int y, int w, int h)
    {
        Fl_Check_Button* check = new Fl_Check_Button(px(x), py(y), px(w) + 4, py(h) + 2);
        check->callback(&SettingsDialogView::onCheck, this);
        return check;
    }

    Fl_Slider* slider(int x, int y, int w, int h)
    {
        Fl_Slider* slider = new Fl_Slider(px(x), py(y), px(w), py(h));
        slider->type(FL_HOR_NICE_SLIDER);
        // The bounds and a step of 1 make the slider's value a whole index from 0 to
        // SLIDER_POSITIONS − 1, the positions the model's tables hold. FL_WHEN_CHANGED fires the
        // callback during a drag, so the label follows the knob.
        slider->bounds(0, SettingsDialogModel::SLIDER_POSITIONS - 1);
        slider->step(1);
        slider->value(0);
        slider->when(FL_WHEN_CHANGED);
        slider->callback(&SettingsDialogView::onSlide, this);
        return slider;
    }

    void build()
    {
        m_window.reset(new Fl_Double_Window(px(318), py(105)));
        m_window->copy_label(m_model.getTitle().c_str());
        m_window->xclass(DIALOG_CLASS);
        // Modal: while it is shown, other windows of the program get no input.
        m_window->set_modal();
        m_window->callback(&SettingsDialogView::onCancel, this); // Escape and the close box

        m_pictureBox = new Fl_Box(FL_DOWN_FRAME, px(7), py(7), px(171), py(91), nullptr);
        RgbPicture picture;
        // If the picture cannot be read, the framed box stays empty and the dialog still works.
        if (readRgbPicture(PICTURE_PATH, picture))
        {
            // Fl_RGB_Image draws from the given buffer, so that buffer must outlive the image.
            // Swapping it into m_pictureData moves the buffer without moving its bytes, so the
            // pointer stays valid. m_pictureData is declared before m_picture, so the image is
            // destroyed first.
            m_picture.reset(new Fl_RGB_Image(picture.pixels.data(), picture.width, picture.height, 3));
            m_pictureData.swap(picture.pixels);
            m_pictureBox->image(m_picture.get());
        }

        staticText(191, 9, 40, 10, "Resolution:", FL_ALIGN_RIGHT);
        m_resolution = new Fl_Choice(px(237), py(7) - 2, px(75), py(14));
        m_resolution->textsize(FONT_SIZE);
        // Items are added in the model's order, so a choice index is a model index; onSelect
        // relies on this.
        for (const std::string& item : m_model.getItems())
            m_resolution->add(item.c_str());
        m_resolution->callback(&SettingsDialogView::onSelect, this);

        staticText(192, 20, 38, 10, "Fullscreen:", FL_ALIGN_RIGHT);
        m_fullscreen = checkBox(237, 20, 9, 10);
        staticText(179, 32, 51, 10, "Always on top:", FL_ALIGN_RIGHT);
        m_alwaysOnTop = checkBox(237, 32, 10, 10);
        staticText(181, 44, 49, 10, "Vertical sync:", FL_ALIGN_RIGHT);
        m_verticalSync = checkBox(237, 44, 11, 10);

        staticText(180, 56, 50, 10, "Multisampling:", FL_ALIGN_RIGHT);
        m_multisampling = slider(232, 53, 61, 15);
        m_multisamplingLabel = staticText(297, 57, 15, 9, "1x", FL_ALIGN_LEFT);
        m_multisamplingLabel->deactivate();

        // Right-aligned like the other captions: the toolkit's font is wider
        // than the template's, and the left-aligned text would run under the slider.
        staticText(180, 70, 50, 10, "Anisotropic:", FL_ALIGN_RIGHT);
        m_anisotropy = slider(232, 68, 62, 15);
        m_anisotropyLabel = staticText(298, 70, 14, 8, "1x", FL_ALIGN_LEFT);
        m_anisotropyLabel->deactivate();

        Fl_Return_Button* run = new Fl_Return_Button(px(211), py(84), px(50), py(14), "Run");
        run->labelsize(FONT_SIZE);
        run->callback(&SettingsDialogView::onRun, this);
        Fl_Button* cancel = new Fl_Button(px(262), py(84), px(50), py(14), "Cancel");
        cancel->labelsize(FONT_SIZE);
        cancel->callback(&SettingsDialogView::onCancel, this);

        // Closes the window's group; widgets created after this would not be added to the window.
        m_window->end();
        // Centres the window on the screen.
        m_window->position((Fl::w() - m_window->w()) / 2, (Fl::h() - m_window->h()) / 2);
        // Shows the model's initial state before the window appears.
        refresh();
    }

    static void setActive(Fl_Widget* widget, bool active)
    {
        if (active)
            widget->activate();
        else
            widget->deactivate();
    }

    // Shows the model's state in the widgets.
    void refresh()
    {
        m_resolution->value(m_model.getSelection());
        m_fullscreen->value(m_model.isFullscreen());
        m_alwaysOnTop->value(m_model.isAlwaysOnTop());
        setActive(m_alwaysOnTop, m_model.isAlwaysOnTopEnabled());
        m_verticalSync->value(m_model.isVerticalSync());

        m_multisampling->value(m_model.getMultisamplingPosition());
        setActive(m_multisampling, m_model.isMultisamplingEnabled());
        // copy_label keeps a copy of the text, because the model's label string changes whenever
        // the slider moves.
        m_multisamplingLabel->copy_label(m_model.getMultisamplingLabel().c_str());

        m_anisotropy->value(m_model.getAnisotropyPosition());
        setActive(m_anisotropy, m_model.isAnisotropyEnabled());
        m_anisotropyLabel->copy_label(m_model.getAnisotropyLabel().c_str());
        m_window->redraw();
    }

    static void onSelect(Fl_Widget*, void* data)
    {
        SettingsDialogView* view = static_cast<SettingsDialogView*>(data);
        view->m_model.select(view->m_resolution->value());
        view->refresh();
    }

    static void onCheck(Fl_Widget* widget, void* data)
    {
        SettingsDialogView* view = static_cast<SettingsDialogView*>(data);
        bool checked = static_cast<Fl_Check_Button*>(widget)->value() != 0;
        if (widget == view->m_fullscreen)
            view->m_model.setFullscreen(checked);
        else if (widget == view->m_alwaysOnTop)
            view->m_model.setAlwaysOnTop(checked);
        else if (widget == view->m_verticalSync)
            view->m_model.setVerticalSync(checked);
        // The whole view is refreshed because one setting can change another: checking Fullscreen
        // makes the model clear always-on-top.
        view->refresh();
    }

    static void onSlide(Fl_Widget* widget, void* data)
    {
        SettingsDialogView* view = static_cast<SettingsDialogView*>(data);
        // The slider value is a double; adding 0.5 before the cast rounds it to the nearest
        // position, so 2.9999 becomes 3, not 2.
        int position = static_cast<int>(static_cast<Fl_Slider*>(widget)->value() + 0.5);
        if (widget == view->m_multisampling)
            view->m_model.setMultisamplingPosition(position);
        else if (widget == view->m_anisotropy)
            view->m_model.setAnisotropyPosition(position);
        view->refresh();
    }

    static void onRun(Fl_Widget*, void* data)
    {
        SettingsDialogView* view = static_cast<SettingsDialogView*>(data);
        // The model writes the choices into the record before the result is marked as Run.
        view->m_model.run();
        view->m_result = true;
        view->m_window->hide();
    }

    static void onCancel(Fl_Widget*, void* data)
    {
        SettingsDialogView* view = static_cast<SettingsDialogView*>(data);
        // Nothing is written to the model's record, so the settings stay as they were.
        view->m_result = false;
        view->m_window->hide();
    }

    static const int FONT_SIZE = 11;

    // A reference: the model must outlive the view, which showSettingsDialog ensures by scoping
    // the view inside the model's lifetime.
    SettingsDialogModel& m_model;
    bool m_result;
    // Owns the window; the widgets created between its construction and end() become its children,
    // which is why the members below are plain pointers.
    std::unique_ptr<Fl_Double_Window> m_window;
    std::vector<unsigned char> m_pictureData;
    std::unique_ptr<Fl_RGB_Image> m_picture;
    Fl_Box* m_pictureBox = nullptr;
    Fl_Choice* m_resolution = nullptr;
    Fl_Check_Button* m_fullscreen = nullptr;
    Fl_Check_Button* m_alwaysOnTop = nullptr;
    Fl_Check_Button* m_verticalSync = nullptr;
    Fl_Slider* m_multisampling = nullptr;
    Fl_Box* m_multisamplingLabel = nullptr;
    Fl_Slider* m_anisotropy = nullptr;
    Fl_Box* m_anisotropyLabel = nullptr;
};
}

// Opens and closes its own display connection around the dialog. It returns SETTINGS_NO_DISPLAY
// before any model or window exists when the display cannot be opened.
SettingsDialogResult showSettingsDialog(ApplicationProperties& settings)
{
    // Set before the connection is opened: the open itself already asks the
    // server for things, and the connection may be lost from then on.
    watchDisplayConnection();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        reportNoDisplay("the settings dialog cannot be shown");
        return SETTINGS_NO_DISPLAY;
    }
    // Hands the opened connection to the toolkit, so the toolkit does not open one of its own.
    fl_open_display(display);

    std::vector<DisplayModeInfo> modes;
    // Modes are listed only once a display is open.
    enumerateDisplayModes(modes);

    SettingsDialogModel model(settings);
    model.initiate(modes);
    bool run;
    {
        // The view sits in its own scope, so its window is destroyed before the flush and the
        // closing of the display.
        SettingsDialogView view(model);
        run = view.runModal();
    }
    // The window is gone; let the server know before the main window appears.
    Fl::flush();
    fl_close_display();
    return run ? SETTINGS_RUN : SETTINGS_CANCEL;
}

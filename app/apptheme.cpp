/*
 * Prepares the application's look as data: a style pointer, two palettes and one style-sheet text,
 * all left for the caller to install. Small helpers return text fragments such as "rgb(…)" or
 * "name: value", and the Sheet class strings them into rules. The constructor clones the running
 * style and creates a Cleanlooks or Fusion style; the apply methods then pick one of these and set
 * the palettes and sheet to match. The sheet builders read the colour fields, so those fields must
 * be set before a sheet is built; applyDark and applyLightTheme keep that order. After
 * construction nothing here calls QApplication.
 */
#include "app/apptheme.h"

#include <QApplication>
#include <QMetaObject>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Writes only red, green and blue, so alpha is dropped: QColor(140, 60, 240) gives
// "rgb(140,60,240)".
QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Top to bottom.
QString grad(const QString &from, const QString &to)
{
    // The two-argument arg fills %1 and %2 in one pass, so a colour text is never rescanned for
    // placeholders.
    return QStringLiteral("qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %1, stop: 1 %2)").arg(from, to);
}

// Left to right.
QString side(const QString &from, const QString &to)
{
    // Used for vertical scroll-bar parts, whose shading runs across the bar rather than along it.
    return QStringLiteral("qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2)").arg(from, to);
}

// Wraps a Qt resource path such as ":/images/frame.png" in the sheet's url() form.
QString url(const char *path)
{
    return QStringLiteral("url(%1)").arg(QLatin1String(path));
}

// Five stops, red, yellow, green, blue and back to red, run through the hue circle; both sheets
// give this to the groove of the slider named HueSlider.
const char *const kHueGroove = "qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 red, stop: 0.25 yellow, "
                               "stop: 0.5 green, stop: 0.75 blue, stop: 1 red)";

// Collects rules into one text without line breaks.
class Sheet
{
public:
    // Appends one rule: rule("QSlider", {"padding: 3px"}) adds "QSlider {  padding: 3px; }". An
    // empty list yields a rule with nothing between its braces, and successive rules follow each
    // other with no separator, which the style-sheet parser accepts.
    void rule(const QString &selectors, const QStringList &properties)
    {
        m_text += selectors + QStringLiteral(" { ");
        for (const QString &p : properties)
            m_text += QLatin1Char(' ') + p + QLatin1Char(';');
        m_text += QStringLiteral(" }");
    }
    // Appends the text untouched, adding no braces or semicolons.
    void raw(const QString &text) { m_text += text; }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Gives one declaration without its semicolon, which rule adds: prop("width", "12px") is "width:
// 12px".
QString prop(const char *name, const QString &value)
{
    return QLatin1String(name) + QStringLiteral(": ") + value;
}

// Lets both arguments be string literals; Latin-1 covers the ASCII values used here.
QString prop(const char *name, const char *value)
{
    return prop(name, QString::fromLatin1(value));
}

// Returns a new, unparented style of the same class as `style`, or null when `style` is null or no
// instance can be made.
QStyle *newStyleLike(const QStyle *style)
{
    if (!style)
        return nullptr;
    // newInstance returns null when the class declares no invokable constructor.
    QObject *made = style->metaObject()->newInstance();
    if (QStyle *s = qobject_cast<QStyle *>(made))
        return s;
    // Disposes of an object that is not a style; deleting a null pointer does nothing.
    delete made;
    // Qt's own styles have no invokable constructor; the style factory
    // knows them by the name it gave them.
    return QStyleFactory::create(style->objectName());
}

} // namespace

// Only the current style and palette are read; `application` itself is not used.
AppTheme::AppTheme(QApplication *application)
{
    Q_UNUSED(application);
    // A fresh copy rather than the application's own style object, so the theme holds a style it
    // can hand out and, while unparented, delete itself.
    nativeStyle = newStyleLike(QApplication::style());
    // Snapshot that applyLightTheme and applyNativeTheme copy back into both palettes.
    savedPalette = QApplication::palette();
    QStyle *cleanlooks = QStyleFactory::create(QStringLiteral("Cleanlooks"));
    if (!cleanlooks) // the style plug-in is missing: the nearest built-in look
        cleanlooks = QStyleFactory::create(QStringLiteral("Fusion"));
    // Stays null when neither style can be created; applyDark then sets currentStyle to null.
    cleanlooksStyle = cleanlooks;
    // Starts with no sheet and default palettes.
    styleSheet.clear();
    palette = QPalette();
    altPalette = QPalette();
    // White, the same colour that index 0 of setHighlightColor gives.
    highlightColor = QColor(255, 255, 255, 255);
    // The native look is current until an apply method runs.
    currentStyle = nativeStyle;
}

AppTheme::~AppTheme()
{
    // QApplication::setStyle makes the application the style's owner, and a
    // style sheet set afterwards moves it under the sheet's own style; a
    // style with any parent belongs to someone else and is left alone.
    for (QPointer<QStyle> *style : {&nativeStyle, &cleanlooksStyle}) {
        // A QPointer reads as null once its style has been deleted elsewhere, so a style that is
        // already gone is skipped.
        if (*style && !(*style)->parent())
            delete style->data();
    }
}

void AppTheme::setHighlightColor(qint16 index)
{
    // Each row is red, green, blue; index 2 yields QColor(60, 180, 255, 255).
    static const int colours[5][3] = {
        {255, 255, 255}, {140, 60, 240}, {60, 180, 255}, {100, 255, 100}, {255, 180, 60},
    };
    // The unsigned cast turns a negative index into a large one, -1 into 65535, so one test
    // rejects both ends.
    const quint16 i = quint16(index);
    // An index outside 0 to 4 leaves the current highlight unchanged.
    if (i > 4)
        return;
    highlightColor = QColor(colours[i][0], colours[i][1], colours[i][2], 255);
}

void AppTheme::buildLightStyleSheet()
{
    // Reads highlightColor, so setHighlightColor must run first for a new index to show.
    const QString H = rgb(highlightColor);
    // One-pixel frame in the highlight colour, e.g. "1px solid rgb(60,180,255)" for index 2.
    const QString hover = QStringLiteral("1px solid ") + H;
    Sheet s;
    s.rule("QCheckBox", {prop("border-radius", "3px"), prop("padding", "2px")});
    s.rule("QCheckBox:disabled", {});
    // The hover frame takes one pixel of the 2px padding, so frame plus padding stays 2px and the
    // content does not move.
    s.rule("QCheckBox:hover", {prop("border", hover), prop("padding", "1px")});
    s.rule("QComboBox", {prop("border", "1px solid #000"), prop("border-radius", "3px"), prop("padding-left", "5px"),
                         prop("padding-right", "2px")});
    s.rule("QComboBox:disabled", {prop("color", "#888")});
    s.rule("QComboBox:hover", {prop("border", hover)});
    s.rule("QComboBox::drop-down",
           {prop("border", "none"), prop("border-left", "1px solid #000"), prop("border-bottom-right-radius", "3px"),
            prop("border-top-right-radius", "3px"), prop("width", "10px")});
    s.rule("QComboBox QAbstractItemView", {prop("border", "1px solid #b1b1b1"), prop("border-radius", "3px")});
    // Hides the check indicators and item icons in a combo box's open list.
    s.rule("QComboBox QAbstractItemView::indicator, QComboBox QAbstractItemView::icon", {prop("image", "none")});
    s.rule("QLineEdit, QPlainTextEdit", {prop("border", "1px solid #000"), prop("border-radius", "3px"),
                                         prop("padding-left", "2px"), prop("padding-right", "2px")});
    s.rule("QLineEdit:disabled, QPlainTextEdit:disabled", {});
    s.rule("QLineEdit:hover, QPlainTextEdit:hover", {prop("border", hover)});
    s.rule("QMenu", {prop("border", "1px solid #000"), prop("border-radius", "3px"), prop("padding", "2px")});
    s.rule("QSlider", {prop("padding", "3px")});
    // Same trade as for check boxes: padding drops from 3px to 2px to make room for the 1px frame.
    s.rule("QSlider:hover", {prop("border", hover), prop("padding", "2px"), prop("border-radius", "3px")});
    s.rule("QSlider::groove:horizontal", {prop("background", grad("#B1B1B1", "#c4c4c4")),
                                          prop("border", "1px solid #000"), prop("border-radius", "3px")});
    s.rule("QSlider::handle:horizontal",
           {prop("background", grad("rgb(70, 70, 70)", "rgb(51, 51, 51)")), prop("width", "12px")});
    // The object-name selector is more specific than the plain groove rule above, so this slider
    // alone gets the hue gradient.
    s.rule("QSlider#HueSlider::groove:horizontal", {prop("background", kHueGroove)});
    s.rule("QToolButton", {prop("border", "none"), prop("padding", "2px")});
    s.rule("QToolButton:hover", {prop("border", hover), prop("border-radius", "3px")});
    // A style-sheet comment, kept in the text and ignored by the parser.
    s.raw(QStringLiteral("/* status text bottom left without border */"));
    s.rule("#StatusFrame", {prop("border", "none")});
    // Replaces any earlier sheet, dark or light, entirely.
    styleSheet = s.text();
}

void AppTheme::buildDarkStyleSheet()
{
    // The grey colour fields come from applyDark, which sets them before calling this; built
    // without that, the sheet uses whatever the fields hold.
    const QString T = rgb(textColor);
    const QString S = rgb(shadeColor);
    const QString W = rgb(windowColor);
    const QString R = rgb(raisedColor);
    const QString B = rgb(buttonColor);
    const QString P = rgb(popupBorderColor);
    const QString H = rgb(highlightColor);
    const QString hover = QStringLiteral("1px solid ") + H;
    const QString shadeLine = QStringLiteral("1px solid ") + S;
    // Raised grey at the top shading to window grey, reused for fields, indicators, handles and
    // scroll-bar buttons.
    const QString inputGrad = grad(R, W);
    const QString buttonGrad = grad(B, S);
    Sheet s;

    // Every widget gets the text grey; later rules that name a colour override it.
    s.rule("QWidget", {prop("color", T), prop("font", "10px")});
    s.rule("QWebView#webView", {prop("background-color", "white")});
    s.rule("QMdiSubWindow", {prop("min-width", "300px"), prop("min-height", "300px")});
    s.rule("QSizeGrip", {prop("image", url(":/images/sizegrip.png")), prop("width", "16px"), prop("height", "16px")});
    s.rule("QLabel:disabled", {prop("color", "#888")});
    // These object-name selectors outweigh the QWidget rule, so these labels show black text
    // whatever the theme's text grey.
    s.rule("QLabel#cpl_title, QLabel#spl_title, QLabel#cpl_current_time, QLabel#cpl_remaining_time, "
           "QLabel#spl_current_time, QLabel#spl_remaining_time, QLabel#playback_status, QLabel#kdm_remaining_time",
           {prop("color", "rgb(0, 0, 0)")});

    // Spin boxes.
    s.rule("QAbstractSpinBox",
           {prop("background", inputGrad), prop("border", "1px solid black"), prop("selection-background-color", S),
            prop("selection-color", H), prop("border-radius", "3px"), prop("padding-left", "2px"),
            prop("padding-right", "2px")});
    s.rule("QAbstractSpinBox:disabled", {prop("color", "#888")});
    s.rule("QAbstractSpinBox:hover", {prop("border", hover)});
    // The trailing 1 is the border image's slice width; the right padding leaves room for the up
    // and down buttons.
    s.rule("QSpinBox", {prop("padding-right", "15px"), prop("border-image", url(":/images/frame.png") + " 1"),
                        prop("border-width", "1")});
    const QString upImage = url(":/images/spinup.png") + " 1";
    const QString upHover = url(":/images/spinup_hover.png") + " 1";
    const QString upPressed = url(":/images/spinup_pressed.png") + " 1";
    s.rule("QSpinBox::up-button", {prop("subcontrol-origin", "border"), prop("subcontrol-position", "top right"),
                                   prop("width", "16px"), prop("border-image", upImage), prop("border-width", "1px")});
    s.rule("QSpinBox::up-button:hover", {prop("border-image", upHover)});
    s.rule("QSpinBox::up-button:pressed", {prop("border-image", upPressed)});
    s.rule("QSpinBox::up-arrow",
           {prop("image", url(":/images/up_arrow.png")), prop("width", "7px"), prop("height", "7px")});
    // ":off" is the arrow's state when the value already sits at its limit.
    s.rule("QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off",
           {prop("image", url(":/images/up_arrow_disabled.png"))});
    // No top border: the up button's bottom edge already draws the line where the two buttons
    // meet.
    s.rule("QSpinBox::down-button",
           {prop("subcontrol-origin", "border"), prop("subcontrol-position", "bottom right"), prop("width", "16px"),
            prop("border-image", upImage), prop("border-width", "1px"), prop("border-top-width", "0")});
    s.rule("QSpinBox::down-button:hover", {prop("border-image", upHover)});
    s.rule("QSpinBox::down-button:pressed", {prop("border-image", upPressed)});
    s.rule("QSpinBox::down-arrow",
           {prop("image", url(":/images/down_arrow.png")), prop("width", "7px"), prop("height", "7px")});
    s.rule("QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off",
           {prop("image", url(":/images/down_arrow_disabled.png"))});

    // Check boxes and combo boxes.
    s.rule("QCheckBox",
           {prop("border", QStringLiteral("1px solid ") + W), prop("border-radius", "3px"), prop("padding", "2px")});
    s.rule("QCheckBox:disabled", {prop("color", "#888")});
    // Hover recolours the text rather than the frame; the window-grey frame above blends into the
    // window yet holds the width the focus frame later takes.
    s.rule("QCheckBox:hover", {prop("color", H)});
    s.rule("QCheckBox::indicator", {prop("background", inputGrad), prop("border", "1px solid #000"),
                                    prop("border-radius", "3px"), prop("height", "0.8em"), prop("width", "0.8em")});
    // A checked box shades from dark grey at the top to the highlight colour at the bottom.
    s.rule("QCheckBox::indicator:checked", {prop("background", grad("#555", H))});
    s.rule("QComboBox", {prop("background", inputGrad), prop("border", "1px solid #000"), prop("border-radius", "3px"),
                         prop("padding-left", "5px"), prop("padding-right", "2px")});
    s.rule("QComboBox:disabled", {prop("color", "#888")});
    s.rule("QComboBox:hover", {prop("border", hover)});
    s.rule("QComboBox::drop-down",
           {prop("border", "none"), prop("border-left", QStringLiteral("1px solid ") + B),
            prop("border-bottom-right-radius", "3px"), prop("border-top-right-radius", "3px"), prop("width", "10px")});
    // The open list is framed in the popup grey and shows its current item as highlight text on
    // shade grey.
    s.rule("QComboBox QAbstractItemView",
           {prop("border", QStringLiteral("1px solid ") + P), prop("selection-background-color", S),
            prop("selection-color", H), prop("border-radius", "3px")});

    // Group boxes and text fields.
    s.rule("QGroupBox", {prop("border", "1px solid #000"), prop("border-radius", "5px"), prop("padding-top", "10px"),
                         prop("padding-bottom", "10px"), prop("margin", "5px 5px 5px 5px")});
    // The title is placed in the margin at top centre, not inside the frame.
    s.rule("QGroupBox::title", {prop("subcontrol-origin", "margin"), prop("subcontrol-position", "top center"),
                                prop("border", "1px solid #000"), prop("padding", "0 30px"),
                                prop("border-radius", "3px"), prop("background", buttonGrad)});
    s.rule("QGroupBox:disabled", {prop("border", shadeLine), prop("color", "#888")});
    s.rule("QLineEdit, QPlainTextEdit, QTextEdit", {prop("border", shadeLine), prop("border-radius", "3px"),
                                                    prop("padding-left", "2px"), prop("padding-right", "2px")});
    // Same selectors as the rule above; both apply, this one adding the selection colours.
    s.rule("QLineEdit, QPlainTextEdit, QTextEdit", {prop("selection-background-color", S), prop("selection-color", H)});
    s.rule("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled",
           {prop("border", "1px solid #888"), prop("color", "#888")});
    // Disabled and read-only weigh the same, so for a field that is both, this later rule wins and
    // its frame is shade grey.
    s.rule("QLineEdit:read-only, QPlainTextEdit:read-only, QTextEdit:read-only",
           {prop("border", shadeLine), prop("color", "#888")});
    // Comes after both, so a hovered read-only line edit still shows the highlight frame.
    s.rule("QLineEdit:hover, QPlainTextEdit:hover", {prop("border", hover)});

    // Sliders and progress bars.
    s.rule("QSlider",
           {prop("background", "none"), prop("border", QStringLiteral("1px solid ") + W), prop("padding", "2px")});
    s.rule("QSlider:hover", {prop("border", hover), prop("border-radius", "3px")});
    s.rule("QSlider::groove:horizontal",
           {prop("background", S), prop("border", "1px solid #000"), prop("border-radius", "3px")});
    s.rule("QSlider::handle:horizontal", {prop("background", inputGrad), prop("width", "12px")});
    // Applies to widgets of the class QDurationSlider: the handle has no fill, and the negative
    // margins widen it by 6px on each side.
    s.rule("QDurationSlider::handle:horizontal", {prop("background", "none"), prop("margin", "0 -6px 0 -6px")});
    s.rule("QDurationSlider", {prop("margin", "10px")});
    s.rule("QSlider#HueSlider::groove:horizontal", {prop("background", kHueGroove)});
    s.rule("QSlider::handle:disabled", {prop("background", "#888")});
    // Bar text is shade grey and centred.
    s.rule("QProgressBar", {prop("color", S), prop("border", shadeLine), prop("text-align", "center")});
    // Each chunk shades from the highlight at the top to white at the bottom.
    s.rule("QProgressBar::chunk:horizontal",
           {prop("background", QStringLiteral("qlineargradient(x1: 0, y1: 0.0, x2: 0, y2: 1, stop: 0 %1, "
                                              "stop: 1 rgb(255,255,255))")
                                   .arg(H))});
    // Seventeen selectors: the decibel meter plus progress_1 through progress_16; i = 3 gives
    // "QProgressBar#progress_3".
    QStringList meters(QStringLiteral("QProgressBar#audio_decibel_progress"));
    for (int i = 1; i <= 16; ++i)
        meters << QStringLiteral("QProgressBar#progress_%1").arg(i);
    // Joined with commas into one selector group, so all the meters share one rule; the 10px width
    // caps make them narrow.
    s.rule(meters.join(QStringLiteral(", ")),
           {prop("color", S), prop("background-color", S), prop("border", "1px solid transparent"),
            prop("max-height", "50px"), prop("width", "10px"), prop("max-width", "10px")});
    QStringList chunks;
    // Each meter name gets its chunk sub-control, e.g. "QProgressBar#progress_3::chunk:vertical".
    for (const QString &m : meters)
        chunks << m + QStringLiteral("::chunk:vertical");
    // y1 1 to y2 0 runs the gradient upward: green at the bottom through yellow and orange to red
    // at the top.
    s.rule(chunks.join(QStringLiteral(", ")),
           {prop("background", "qlineargradient(x1: 0.5, y1: 1, x2: 0.5, y2: 0, stop: 0 #4bfd05, "
                               "stop: 0.35 #fdee05, stop: 0.75 #fd9d05, stop: 1 #fd051c)")});

    // Buttons.
    s.rule("QToolButton", {prop("border", "none"), prop("min-height", "20px"), prop("padding", "2px")});
    // A checked tool button wears the same highlight frame as a hovered one.
    s.rule("QToolButton:checked", {prop("border", hover), prop("border-radius", "3px")});
    s.rule("QToolButton:hover", {prop("border", hover), prop("border-radius", "3px")});
    s.rule("QPushButton",
           {prop("border", "1px solid #000"), prop("background-color", buttonGrad), prop("min-width", "120px"),
            prop("padding", "2px"), prop("icon-size", "16px"), prop("border-radius", "3px")});
    s.rule("QPushButton:hover", {prop("border", hover), prop("color", H), prop("border-radius", "3px")});
    // The default button shows the highlight frame; the focus rule near the end replaces it while
    // the button has focus.
    s.rule("QPushButton:default", {prop("border", hover)});
    s.rule("QPushButton:disabled", {prop("color", "#888")});
    s.rule("QPushButton#pbSplitSideBar", {prop("min-width", "5px"), prop("icon-size", "12px")});
    s.rule("QPushButton#pbCloseSideBar", {prop("min-width", "5px"), prop("icon-size", "12px")});
    // A 0px border leaves this button frameless in every state; only its text colour changes on
    // hover or as default.
    s.rule("QPushButton#pbLocate",
           {prop("border", "0px solid #000"), prop("color", S), prop("background-color", buttonGrad),
            prop("padding", "2px"), prop("border-radius", "3px")});
    s.rule("QPushButton#pbLocate:hover",
           {prop("color", H), prop("border", QStringLiteral("0px solid ") + H), prop("border-radius", "3px")});
    s.rule("QPushButton#pbLocate:default", {prop("color", H)});
    // Seven playback buttons, one rule each, given an 80px minimum instead of the general 120px.
    for (const char *name : {"pbPrev", "pbRew", "pbPlay", "pbPause", "pbEject", "pbFastForward", "pbNext"})
        s.rule(QStringLiteral("QPushButton#") + QLatin1String(name), {prop("min-width", "80px")});

    // Menus and scroll bars.
    s.rule("QMenu", {prop("background-color", W)});
    // A selected menu item shows highlight text on shade grey.
    s.rule("QMenu::item:selected", {prop("background-color", S), prop("color", H)});
    s.rule("QMenu::item:disabled", {prop("background-color", S), prop("color", "#888")});
    s.rule("QMenu::separator", {prop("height", "2px"), prop("background", "#555"), prop("margin", "2px 5px 2px 5px")});
    s.rule("QScrollArea", {prop("border", "none")});
    s.rule("QScrollBar:horizontal",
           {prop("background", S), prop("border", "none"), prop("border-radius", "3px"), prop("margin", "0 40px 0 0")});
    // The same layout turned on its side: the 40px bottom margin holds both arrow buttons.
    s.rule("QScrollBar:vertical",
           {prop("background", S), prop("border", "none"), prop("border-radius", "3px"), prop("margin", "0 0 40px 0")});
    s.rule("QScrollBar::handle:horizontal", {prop("background", inputGrad), prop("border", "1px solid #000"),
                                             prop("border-radius", "4px"), prop("min-width", "20px")});
    // A vertical handle is shaded across its width, raised grey at the left.
    s.rule("QScrollBar::handle:vertical", {prop("background", side(R, W)), prop("border", "1px solid #000"),
                                           prop("border-radius", "4px"), prop("min-height", "20px")});
    s.rule("QScrollBar::handle:horizontal:hover, QScrollBar::handle:vertical:hover, "
           "QScrollBar::add-line:horizontal:hover, QScrollBar::add-line:vertical:hover, "
           "QScrollBar::sub-line:horizontal:hover, QScrollBar::sub-line:vertical:hover",
           {prop("border", hover)});
    s.rule("QScrollBar::add-line:horizontal",
           {prop("background", inputGrad), prop("border", "1px solid #000"), prop("border-top-right-radius", "7px"),
            prop("border-bottom-right-radius", "7px"), prop("subcontrol-position", "right"),
            prop("subcontrol-origin", "margin"), prop("width", "16px")});
    s.rule("QScrollBar::add-line:vertical",
           {prop("background", side(R, W)), prop("border", "1px solid #000"), prop("border-bottom-left-radius", "7px"),
            prop("border-bottom-right-radius", "7px"), prop("subcontrol-position", "bottom"),
            prop("subcontrol-origin", "margin"), prop("height", "16px")});
    s.rule("QScrollBar::sub-line:horizontal",
           {prop("background", inputGrad), prop("border", "1px solid #000"), prop("border-top-left-radius", "7px"),
            prop("border-bottom-left-radius", "7px"), prop("subcontrol-position", "top right"),
            prop("subcontrol-origin", "margin"), prop("position", "absolute"), prop("right", "20px"),
            prop("width", "16px")});
    s.rule("QScrollBar::sub-line:vertical",
           {prop("background", side(R, W)), prop("border", "1px solid #000"), prop("border-top-left-radius", "7px"),
            prop("border-top-right-radius", "7px"), prop("subcontrol-position", "bottom right"),
            prop("subcontrol-origin", "margin"), prop("position", "absolute"), prop("bottom", "20px"),
            prop("height", "16px")});
    // The pages draw nothing, so the shade-grey bar shows around the handle.
    s.rule("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal, "
           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical",
           {prop("background", "none")});

    // Separators and splitters.
    s.rule("QMainWindow::separator",
           {prop("background-color", S), prop("width", "2px"), prop("border", "1px solid #000"), prop("height", "2px"),
            prop("max-width", "2px"), prop("max-height", "2px")});
    // Highlights the separator under the pointer.
    s.rule("QMainWindow::separator:hover", {prop("background-color", H)});
    s.rule("QSplitter", {prop("max-width", "2px"), prop("max-height", "2px"), prop("min-width", "2px")});
    s.rule("QSplitter::handle:horizontal", {prop("background-color", S), prop("border", "1px solid #000"),
                                            prop("color", "#000"), prop("width", "2px")});
    s.rule("QSplitter::handle:vertical", {prop("background-color", S), prop("border", "1px solid #000"),
                                          prop("color", "#000"), prop("height", "2px")});
    s.rule("QSplitterHandle:hover", {});
    s.rule("QSplitter::handle:horizontal:hover", {prop("background-color", H)});
    s.rule("QSplitterHandle:hover", {});
    s.rule("QSplitter::handle:vertical:hover", {prop("background-color", H)});

    // Tabs and tool boxes.
    s.rule("QTabBar::tab",
           {prop("background", grad(B, W)), prop("border", "1px solid #000"), prop("padding-left", "15px"),
            prop("padding-right", "15px"), prop("padding-top", "2px"), prop("padding-bottom", "2px"),
            prop("border-radius", "4px"), prop("margin", "0px 1px 2px 1px")});
    s.rule("QTabBar::tab:selected, QTabBar::tab:hover", {prop("background", buttonGrad)});
    // The selected tab also gets a highlight-coloured frame on top of the gradient it shares with
    // hover.
    s.rule("QTabBar::tab:selected", {prop("border-color", H)});
    s.rule("QTabBar::tab:disabled", {prop("color", "#888")});
    s.rule("QTabBar::tear", {prop("background", W)});
    // Matches widgets whose class is named TabBar: taller square tabs in shade grey, turning black
    // with highlight text when selected or hovered.
    s.rule("TabBar::tab", {prop("background", S), prop("border", shadeLine), prop("padding-left", "15px"),
                           prop("padding-right", "15px"), prop("padding-top", "10px"), prop("padding-bottom", "5px"),
                           prop("border-radius", "0px"), prop("margin", "2px 0px 2px 0px")});
    s.rule("TabBar::tab:selected, TabBar::tab:hover",
           {prop("border", shadeLine), prop("background", "black"), prop("color", H)});
    s.rule("TabBar::tab:disabled", {prop("color", "#888")});
    s.rule("TabBar::tear", {prop("background", W)});
    s.rule("QTabWidget::pane", {prop("border", "none")});
    s.rule("QTabWidget::tab-bar", {prop("alignment", "left")});
    // Named tab widgets: the main one keeps its tabs left and the preview one centres them,
    // overriding the general alignment.
    s.rule("QTabWidget#tabWidgetMain::tab-bar", {prop("alignment", "left")});
    s.rule("QTabWidget#tabWidgetPreviewOutput::tab-bar", {prop("alignment", "center")});
    s.rule("QToolBox::tab", {prop("color", H), prop("background", buttonGrad), prop("border", "1px solid #000"),
                             prop("border-radius", "5px"), prop("color", "white")});
    s.rule("QToolBox::tab:selected, QToolBox::tab:hover", {prop("background", buttonGrad)});
    s.rule("QToolBox::tab:selected", {prop("border-color", H)});

    // Tables, lists and trees.
    for (const char *table : {"QTableWidget", "QTableView"})
        s.rule(table, {prop("selection-background-color", S), prop("selection-color", H), prop("gridline-color", S)});
    for (const char *corner : {"QTableView QTableCornerButton::section", "QTableWidget QTableCornerButton::section"})
        s.rule(corner,
               {prop("background-color", buttonGrad), prop("border", "1px solid #000"), prop("color", "white")});
    s.rule("QListWidget",
           {prop("selection-background-color", S), prop("selection-color", H), prop("border", shadeLine)});
    s.rule("QListView", {prop("selection-background-color", S), prop("selection-color", H), prop("border", shadeLine),
                         prop("min-height", "60px")});
    // For both list classes, a selected item gets the highlight frame whether or not its window is
    // active, and so does a hovered item.
    for (const char *list : {"QListView", "QListWidget"}) {
        const QString item = QLatin1String(list) + QStringLiteral("::item");
        s.rule(item + QStringLiteral(":selected"), {prop("border", shadeLine)});
        s.rule(item + QStringLiteral(":selected:!active"), {prop("border", hover)});
        s.rule(item + QStringLiteral(":selected:active"), {prop("border", hover)});
        s.rule(item + QStringLiteral(":hover"), {prop("border", hover)});
    }
    // QTreeWidget gets the same item rules as QTreeView here, then frameless items and its own
    // check indicators below.
    for (const char *tree : {"QTreeView", "QTreeWidget"}) {
        const QString t = QLatin1String(tree);
        s.rule(t, {prop("show-decoration-selected", "1")});
        s.rule(t + QStringLiteral("::branch"), {prop("background", W)});
        s.rule(t + QStringLiteral("::item:hover"), {prop("color", H)});
        s.rule(t + QStringLiteral("::item:selected"),
               {prop("color", H), prop("border", QStringLiteral("0px solid ") + H)});
        s.rule(t + QStringLiteral("::item:selected:active"), {prop("color", H)});
        s.rule(t + QStringLiteral("::item:selected:!active"), {prop("color", H)});
        // Branch images are given for QTreeView alone; a QTreeWidget, being a QTreeView subclass,
        // matches these selectors too.
        if (t == QLatin1String("QTreeView")) {
            // A vertical line where a sibling continues past a row that is not the item's own.
            s.rule("QTreeView::branch:has-siblings:!adjoins-item",
                   {prop("border-image", url(":/images/vline.png") + " 0")});
            // A tee where the item has a following sibling.
            s.rule("QTreeView::branch:has-siblings:adjoins-item",
                   {prop("border-image", url(":/images/branch-more.png") + " 0")});
            // An end corner for a last item without children.
            s.rule("QTreeView::branch:!has-children:!has-siblings:adjoins-item",
                   {prop("border-image", url(":/images/branch-end.png") + " 0")});
            // Closed parents show the collapsed image and open ones the expanded image, replacing
            // any line image.
            s.rule("QTreeView::branch:has-children:!has-siblings:closed, "
                   "QTreeView::branch:closed:has-children:has-siblings",
                   {prop("border-image", "none"), prop("image", url(":/images/collapsed.png"))});
            s.rule("QTreeView::branch:open:has-children:!has-siblings, "
                   "QTreeView::branch:open:has-children:has-siblings",
                   {prop("border-image", "none"), prop("image", url(":/images/expanded.png"))});
        }
    }
    s.rule("QTreeWidget::item", {prop("border", QStringLiteral("0px solid ") + S)});
    // Tree check boxes are 0.6em and shade from dark grey to white, or to the highlight when
    // checked.
    s.rule("QTreeWidget::indicator",
           {prop("background", grad("#555", "rgb(255, 255, 255)")), prop("border", "1px solid #000"),
            prop("border-radius", "3px"), prop("height", "0.6em"), prop("width", "0.6em")});
    s.rule("QTreeWidget::indicator:checked", {prop("background", grad("#555", H))});

    // The calendar pop-up of date fields: its weekday headers are drawn in
    // the text colour on the alternate base, which the palette leaves light,
    // and the month button's menu arrow needs room of its own beside the
    // month's name.
    s.rule("QCalendarWidget QAbstractItemView", {prop("alternate-background-color", R)});
    s.rule("QCalendarWidget QToolButton#qt_calendar_monthbutton", {prop("padding-right", "14px")});
    s.rule("QCalendarWidget QToolButton#qt_calendar_monthbutton::menu-indicator",
           {prop("subcontrol-origin", "padding"), prop("subcontrol-position", "right center")});
    // Keyboard focus: a frame in the text colour, which no hover frame and
    // no default button uses. It comes last, so that a focused control keeps
    // it under the pointer. Trees and radio buttons get a frame of the same
    // width when they have no focus, so that nothing inside them moves when
    // the focus comes.
    const QString focus = QStringLiteral("1px solid ") + T;
    s.rule("QTreeView", {prop("border", shadeLine)});
    s.rule("QRadioButton",
           {prop("border", QStringLiteral("1px solid ") + W), prop("border-radius", "3px"), prop("padding", "2px")});
    // QListView and QTreeView also cover QListWidget and QTreeWidget, which derive from them.
    s.rule("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, "
           "QCheckBox:focus, QRadioButton:focus, QPushButton:focus, QToolButton:focus, QSlider:focus, "
           "QTreeView:focus, QListView:focus",
           {prop("border", focus)});
    // Two pseudo-states outweigh the plain selected-tab border colour, so a selected tab with
    // focus takes the text-grey frame.
    s.rule("QTabBar::tab:selected:focus, QToolBox::tab:focus", {prop("border", focus)});
    // A combo box's open list always has the focus: it keeps its own frame.
    s.rule("QComboBox QAbstractItemView:focus", {prop("border", QStringLiteral("1px solid ") + P)});
    styleSheet = s.text();
}

void AppTheme::applyDark(qint16 index, const Greys &g, bool darkRoleIsButton)
{
    // The highlight and the greys are set before buildDarkStyleSheet, which reads them all.
    setHighlightColor(index);
    // Each grey level g becomes the opaque colour (g, g, g); theme A's text 200 gives
    // rgb(200,200,200).
    textColor = QColor(g.text, g.text, g.text, 255);
    shadeColor = QColor(g.shade, g.shade, g.shade, 255);
    windowColor = QColor(g.window, g.window, g.window, 255);
    raisedColor = QColor(g.raised, g.raised, g.raised, 255);
    buttonColor = QColor(g.button, g.button, g.button, 255);
    popupBorderColor = QColor(g.popupBorder, g.popupBorder, g.popupBorder, 255);
    // Null when the constructor could create neither Cleanlooks nor Fusion.
    currentStyle = cleanlooksStyle;
    buildDarkStyleSheet();

    // Theme C passes true and draws the Dark role in button grey; A and B use shade grey.
    const QColor dark = darkRoleIsButton ? buttonColor : shadeColor;
    // Both palettes get the same roles except ButtonText, set on altPalette only, and Link and
    // LinkVisited, set on palette only. A role left unset keeps whatever the palette held before:
    // the saved palette after a light or native theme, a default QPalette at first.
    for (QPalette *p : {&palette, &altPalette}) {
        const bool alt = p == &altPalette;
        // setBrush with no colour group sets the role for the active, inactive and disabled groups
        // alike.
        p->setBrush(QPalette::Window, windowColor);
        p->setBrush(QPalette::WindowText, shadeColor);
        p->setBrush(QPalette::Base, windowColor);
        p->setBrush(QPalette::Text, textColor);
        p->setBrush(QPalette::Button, windowColor);
        if (alt)
            p->setBrush(QPalette::ButtonText, textColor);
        p->setBrush(QPalette::Light, shadeColor);
        p->setBrush(QPalette::Dark, dark);
        p->setBrush(QPalette::Mid, shadeColor);
        p->setBrush(QPalette::Highlight, shadeColor);
        p->setBrush(QPalette::HighlightedText, textColor);
        if (!alt) {
            p->setBrush(QPalette::Link, highlightColor);
            p->setBrush(QPalette::LinkVisited, highlightColor);
        }
    }
}

void AppTheme::applyDarkThemeA(qint16 index)
{
    // Greys in field order text, shade, window, raised, button, popupBorder: light text 200 on a
    // window of 30.
    applyDark(index, {200, 51, 30, 40, 70, 150}, false);
}

void AppTheme::applyDarkThemeB(qint16 index)
{
    // Brighter text, 240, and lighter raised and button greys than theme A.
    applyDark(index, {240, 30, 51, 70, 115, 180}, false);
}

void AppTheme::applyDarkThemeC(qint16 index)
{
    // Dark text, 30, on a mid-grey window of 127.
    applyDark(index, {30, 180, 127, 150, 115, 220}, true);
}

void AppTheme::applyLightTheme(qint16 index)
{
    // The highlight comes first, since the light sheet built next reads it.
    setHighlightColor(index);
    currentStyle = nativeStyle;
    buildLightStyleSheet();
    // Both palettes go back to the one saved at construction; the light look changes only the
    // style and the sheet.
    palette = savedPalette;
    altPalette = savedPalette;
}

void AppTheme::applyNativeTheme()
{
    // highlightColor is left as it was; only the style, the palettes and the now empty sheet
    // change.
    currentStyle = nativeStyle;
    palette = savedPalette;
    altPalette = savedPalette;
    styleSheet.clear();
}

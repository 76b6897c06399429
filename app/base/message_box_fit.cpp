#include "app/base/message_box_fit.h"

#include "app/base/window_fit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Qt's own limit on a box's width before it wraps its text.
const int kMaxBoxWidth = 500;
// Room beside the text for the icon, the indent and the box's margins.
const int kBesideText = 90;
// Above the scrolling part's text and below it: its frame and margins.
const int kAroundList = 16;

// The height of `text` wrapped at `width`, as a label or a text area wraps it.
int wrappedHeight(const QFontMetrics &metrics, int width, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap | Qt::TextWrapAnywhere, text)
        .height();
}

// A text too long for its screen, as the long box shows it.
struct LongText {
    QString first; // above the list; empty for none
    QString rest;  // in the list
    bool rich = false;
    int width = 0;      // of the text
    int listHeight = 0; // of the list
};

// Whether `text`, wrapped in a box's font as a box on `screen` wraps it,
// would be taller than half the screen; if so, how the long box shows it.
bool isLong(const QScreen &screen, const QFontMetrics &metrics, const QString &text, LongText &shown)
{
    const QRect available = screen.availableGeometry();
    const int width = qMax(1, qMin(available.width() / 2, kMaxBoxWidth) - kBesideText);
    // The other half of the screen is left for the title bar, the first line
    // and the buttons.
    const int highest = available.height() / 2;
    if (wrappedHeight(metrics, width, text) <= highest)
        return false;
    // A rich text is shown whole in the list, as Qt would have shown it; a
    // plain one keeps its first line above it.
    shown.rich = Qt::mightBeRichText(text);
    const int lineEnd = shown.rich ? -1 : text.indexOf(QLatin1Char('\n'));
    const bool firstLineFits = lineEnd > 0 && wrappedHeight(metrics, width, text.left(lineEnd)) <= highest / 4;
    shown.first = firstLineFits ? text.left(lineEnd) : QString();
    shown.rest = firstLineFits ? text.mid(lineEnd + 1) : text;
    shown.width = width;
    shown.listHeight = shown.rich ? highest : qMin(wrappedHeight(metrics, width, shown.rest) + kAroundList, highest);
    return true;
}

// The button a box shows for `button`, in its button box.
QPushButton *addTo(QDialogButtonBox &buttons, const BoxButton &button)
{
    if (button.standard != QMessageBox::NoButton)
        return buttons.addButton(QDialogButtonBox::StandardButton(int(button.standard)));
    return buttons.addButton(button.text, QDialogButtonBox::ActionRole);
}

// The box of a long text: its icon, its first line, the rest in a read-only
// text that scrolls, and its buttons.
class LongTextBox : public QDialog
{
public:
    LongTextBox(QWidget *parent, const BoxContent &content, const LongText &shown) : QDialog(parent)
    {
        setWindowTitle(content.title);
        auto *grid = new QGridLayout(this);
        auto *icon = new QLabel(this);
        const QPixmap picture = QMessageBox::standardIcon(content.icon);
        icon->setPixmap(picture);
        icon->setVisible(!picture.isNull());
        grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);

        auto *text = new QLabel(shown.first, this);
        text->setObjectName(QStringLiteral("messageText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(
            Qt::TextInteractionFlags(style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
        text->setVisible(!shown.first.isEmpty());
        grid->addWidget(text, 0, 1);

        auto *list = new QTextEdit(this);
        list->setObjectName(QStringLiteral("messageList"));
        if (shown.rich)
            list->setHtml(shown.rest);
        else
            list->setPlainText(shown.rest);
        list->setReadOnly(true);
        list->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        list->setLineWrapMode(QTextEdit::WidgetWidth);
        list->setMinimumWidth(shown.width);
        list->setFixedHeight(shown.listHeight);
        // A message is read, not edited: the list is drawn as the text above
        // it is, not in the dim grey of a read-only field.
        text->ensurePolished();
        const QPalette drawn = text->palette();
        list->setStyleSheet(QStringLiteral("QTextEdit { color: %1; background-color: %2; }")
                                .arg(drawn.color(QPalette::Active, text->foregroundRole()).name(QColor::HexArgb),
                                     drawn.color(QPalette::Active, text->backgroundRole()).name(QColor::HexArgb)));
        grid->addWidget(list, 1, 1);

        auto *buttons = new QDialogButtonBox(this);
        buttons->setCenterButtons(style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
        for (const BoxButton &button : content.buttons)
            m_buttons.append(addTo(*buttons, button));
        grid->addWidget(buttons, 2, 0, 1, 2);
        connect(buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton *button) {
            m_chosen = m_buttons.indexOf(static_cast<QPushButton *>(button));
            accept();
        });
        m_escape = content.escapeIndex;
        // Enter chooses the default button, which has focus; Tab reaches the
        // list.
        if (QPushButton *chosen = m_buttons.value(content.defaultIndex)) {
            chosen->setDefault(true);
            chosen->setFocus();
        }
    }

    int chosen() const { return m_chosen; }

    void reject() override
    {
        if (m_escape < 0 || m_escape >= m_buttons.size())
            return;
        m_chosen = m_escape;
        QDialog::reject();
    }

private:
    QList<QPushButton *> m_buttons;
    int m_escape = -1;
    int m_chosen = -1;
};

} // namespace

int execFittedBox(QWidget *parent, const BoxContent &content)
{
    // Measured in the font a box's text is drawn in, the program's theme's,
    // on the screen the box opens on: its parent window's.
    QLabel measure;
    measure.ensurePolished();
    const QScreen *screen = parent ? parent->window()->screen() : QGuiApplication::primaryScreen();
    LongText shown;
    if (screen && isLong(*screen, measure.fontMetrics(), content.text, shown)) {
        LongTextBox longBox(parent, content, shown);
        keepOnScreenWhenShown(&longBox);
        longBox.exec();
        return longBox.chosen();
    }
    QMessageBox box(content.icon, content.title, content.text, QMessageBox::NoButton, parent);
    QList<QPushButton *> buttons;
    for (const BoxButton &button : content.buttons) {
        buttons.append(button.standard != QMessageBox::NoButton ? box.addButton(button.standard)
                                                                : box.addButton(button.text, QMessageBox::ActionRole));
    }
    if (QPushButton *chosen = buttons.value(content.defaultIndex))
        box.setDefaultButton(chosen);
    if (QPushButton *back = buttons.value(content.escapeIndex))
        box.setEscapeButton(back);
    box.exec();
    return buttons.indexOf(static_cast<QPushButton *>(box.clickedButton()));
}

#include "app/base/message_box_fit.h"

#include "app/base/window_fit.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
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

// Puts `list` below the box's text, above its buttons.
void addBelowText(QMessageBox &box, QWidget *list)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *buttons = box.findChild<QDialogButtonBox *>();
    const int at = grid && label ? grid->indexOf(label) : -1;
    if (at < 0 || !buttons) {
        box.layout()->addWidget(list);
        return;
    }
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    grid->addWidget(list, row + 1, column);
    grid->addWidget(buttons, grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void setFittedText(QMessageBox &box, const QString &text)
{
    box.setText(text);
    const QScreen *screen = openingScreen(box, box.geometry());
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!screen || !label)
        return;
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const QRect available = screen->availableGeometry();
    const int textWidth = qMax(1, qMin(available.width() / 2, kMaxBoxWidth) - kBesideText);
    // The other half of the screen is left for the title bar, the first line
    // and the buttons.
    const int highest = available.height() / 2;
    if (wrappedHeight(metrics, textWidth, text) <= highest)
        return;

    // A rich text is shown whole in the part that scrolls, as Qt
    // would have shown it; a plain one keeps its first line above it.
    const bool rich = Qt::mightBeRichText(text);
    const int lineEnd = rich ? -1 : text.indexOf(QLatin1Char('\n'));
    const bool firstLineFits = lineEnd > 0 && wrappedHeight(metrics, textWidth, text.left(lineEnd)) <= highest / 4;
    const QString first = firstLineFits ? text.left(lineEnd) : QString();
    const QString rest = firstLineFits ? text.mid(lineEnd + 1) : text;
    box.setText(first);
    label->setVisible(!first.isEmpty());

    auto *list = new QTextEdit(&box);
    list->setObjectName(QStringLiteral("messageList"));
    if (rich)
        list->setHtml(rest);
    else
        list->setPlainText(rest);
    list->setReadOnly(true);
    // A message is read, not edited: its text keeps the box's colour, not the
    // grey of a read-only field.
    list->setStyleSheet(QStringLiteral("QTextEdit { color: palette(window-text); }"));
    list->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    list->setLineWrapMode(QTextEdit::WidgetWidth);
    list->setMinimumWidth(textWidth);
    list->setFixedHeight(rich ? highest : qMin(wrappedHeight(metrics, textWidth, rest) + kAroundList, highest));
    addBelowText(box, list);
    // Enter still chooses the default button; Tab reaches the list.
    if (QPushButton *chosen = box.defaultButton())
        chosen->setFocus();
}

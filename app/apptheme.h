#pragma once

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QString>

class QApplication;
class QStyle;

// The application's look, prepared as one of five variants: dark A, B, C
// (Cleanlooks style, grey levels and a highlight colour), light (native style,
// short sheet around the highlight colour) and native. The theme only
// prepares `palette`, `currentStyle` and `styleSheet`; the caller hands them
// to the application.
class AppTheme
{
public:
    explicit AppTheme(QApplication *application);
    ~AppTheme();

    AppTheme(const AppTheme &) = delete;
    AppTheme &operator=(const AppTheme &) = delete;

    void setHighlightColor(qint16 index);
    void buildLightStyleSheet();
    void buildDarkStyleSheet();
    void applyDarkThemeA(qint16 index);
    void applyDarkThemeB(qint16 index);
    void applyDarkThemeC(qint16 index);
    void applyLightTheme(qint16 index);
    void applyNativeTheme();

    // A style handed to the application with QApplication::setStyle becomes
    // the application's; the theme deletes only the styles it still owns.
    QPointer<QStyle> cleanlooksStyle;
    QStyle *currentStyle = nullptr;
    QPalette palette;
    QPalette altPalette;
    QString styleSheet;
    QPalette savedPalette;
    QPointer<QStyle> nativeStyle;
    QColor windowColor;
    QColor highlightColor;
    QColor raisedColor;
    QColor textColor;
    QColor shadeColor;
    QColor buttonColor;
    QColor popupBorderColor;

private:
    struct Greys {
        int text, shade, window, raised, button, popupBorder;
    };
    void applyDark(qint16 index, const Greys &greys, bool darkRoleIsButton);
};

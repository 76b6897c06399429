#pragma once

class QWidget;

// Runs the about box (logo, name and version, agreement) modally over
// `parent`.
void showAboutDialog(QWidget *parent);

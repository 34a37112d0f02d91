#pragma once
// Qt's own texts in the session's language: the translations Qt ships
// (Debian: qt6-translations-l10n) for the languages the session asks for
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), loaded as the application starts.
// They give Qt's dialogs (the print dialog) and the standard buttons of the
// suite's message boxes (standardButtonText) the desktop's words; the
// suite's own texts are no translations and stay as they are.

#include <QString>

namespace pel::ui {

// Once, after the QApplication is made.
void loadQtTranslations();

// The text of a standard button in the session's language, as Qt's own
// dialogs show it, given by its English text there ("&Yes", "&No", "OK",
// "Cancel", "Abort", "Retry", "Ignore"); `untranslated` when no translation
// has it (so an English session keeps the suite's own captions).
QString standardButtonText(const char* qtSource, const QString& untranslated);

}  // namespace pel::ui

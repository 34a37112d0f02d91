#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pel::ui {

void loadQtTranslations() {
  static QTranslator* const translator = [] {
    auto* t = new QTranslator(QCoreApplication::instance());
    // qtbase_<language>.qm for the first of the session's languages that Qt
    // has one for; none for English, whose texts are Qt's own.
    if (!t->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete t;
      return static_cast<QTranslator*>(nullptr);
    }
    QCoreApplication::installTranslator(t);
    return t;
  }();
  (void)translator;
}

QString standardButtonText(const char* qtSource, const QString& untranslated) {
  // The context Qt's platform theme names its standard buttons' texts in.
  const QString translated = QCoreApplication::translate("QPlatformTheme", qtSource);
  return translated == QLatin1String(qtSource) ? untranslated : translated;
}

}  // namespace pel::ui

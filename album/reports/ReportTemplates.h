#pragma once
// The report templates offered for a project: files "<Caption>-<air|land>-<language|all>.ort"
// in the installed data folder's "Reports" and in the user's own "Reports" folder. All tests
// on a name are made on its lower-case form; the caption keeps the letter case of the file.
//   - an air project takes names holding "-air-", a ground project names holding "-land-";
//   - the name must hold "-" + the interface language code + "." or, failing that, "-all.";
//   - the caption is the name up to the first "-air-" (or, without one, "-land-").
// So "Flights by year-air-en.ort" is offered as "Flights by year" in air projects with an
// English interface, and "Totals-land-all.ort" as "Totals" in every ground project.

#include <QString>
#include <QStringList>

#include <vector>

// The extension of template files, with its dot.
inline constexpr char kReportExtension[] = ".ort";

struct TReportTemplateFile {
  QString caption;
  QString fileName;  // without folder
  QString path;
  bool user = false;  // in the user's folder (changeable)
};

// Whether a template file name suits a project; its menu caption in caption when it does.
bool ReportTemplateSuits(const QString& fileName, bool airProject, const QString& language,
                         QString* caption = nullptr);

// The templates of the folders that suit the project, the installed ones first, each folder's
// by name. A user's template of the same file name as an installed one stands in its place.
std::vector<TReportTemplateFile> SuitableReportTemplates(const QString& installedFolder,
                                                         const QString& userFolder,
                                                         bool airProject, const QString& language);
// Every template of the folders (for the template editor), in the same order and with the same
// rule for equal names; the caption is the file name without its extension.
std::vector<TReportTemplateFile> AllReportTemplates(const QString& installedFolder,
                                                    const QString& userFolder);

// "<data folder>/Reports" and "<user's data folder>/Reports" (not created here).
QString InstalledReportsFolder();
QString UserReportsFolder();

// Copies a template into userFolder (made when missing) under the same name, or, when that is
// taken, with " (2)", " (3)", ... after the caption ("Log (2)-air-en.ort"). Gives the new file's
// path; empty on failure with the reason in error.
QString CopyReportTemplate(const QString& path, const QString& userFolder, QString* error);

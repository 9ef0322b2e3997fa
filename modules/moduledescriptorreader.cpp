/*
 * Turns the descriptor file beside the application into shared ModuleDescriptor records, or falls
 * back on the two built-in kinds. read loads the file and hands its text to parse. parse guards
 * against deep nesting and malformed XML, then walks the "module" children of the "modules" root.
 * descriptor fills each record's name, image, homepage, type and shortcuts from child elements,
 * and file paths go through path.
 */
#include "modules/moduledescriptorreader.h"

#include "modules/logging.h"
#include "modules/xmlnesting.h"

#include <QFile>
#include <QFileInfo>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

using boost::property_tree::ptree;

namespace {

const char* const FileName = "/moduledescriptors.xml";
const char* const StackView = "qrc:/html/K57-QMR/stack-view.html";

QString text(const ptree& node, const char* child)
{
    // An absent child yields empty text instead of throwing, so a sparse module entry still
    // produces a descriptor.
    return QString::fromStdString(node.get<std::string>(child, ""));
}

} // namespace

ModuleDescriptorReader::Descriptors ModuleDescriptorReader::read(const QString& applicationDir)
{
    QFile file(applicationDir + FileName);
    if (!file.open(QIODevice::ReadOnly))
        return builtIn();
    return parse(file.readAll().toStdString(), applicationDir);
}

ModuleDescriptorReader::Descriptors ModuleDescriptorReader::parse(
    const std::string& xml, const QString& applicationDir)
{
    // The depth check runs before read_xml, so over-nested text never reaches the parser.
    if (XmlNesting::isTooDeep(xml)) {
        qCWarning(lcModules,
            "The module descriptors nest deeper than any module list; the built-in modules are "
            "used");
        return builtIn();
    }
    ptree document;
    try {
        std::istringstream stream(xml);
        boost::property_tree::read_xml(stream, document);
    } catch (const boost::property_tree::ptree_error&) {
        // Malformed XML discards the whole file, not only the faulty module.
        return builtIn();
    }
    const auto modules = document.get_child_optional("modules");
    if (!modules)
        return builtIn();
    // A "modules" root without "module" children gives an empty list, not the built-in kinds;
    // other elements are skipped and file order is kept.
    Descriptors descriptors;
    for (const auto& [name, module] : *modules) {
        if (name == "module")
            descriptors.push_back(descriptor(module, applicationDir));
    }
    return descriptors;
}

ModuleDescriptorReader::Descriptors ModuleDescriptorReader::builtIn()
{
    auto k68 = std::make_shared<ModuleDescriptor>();
    k68->name = QStringLiteral("K68-TLC");
    k68->image = QStringLiteral(":/icons/K68-TLC.png");
    k68->homepage = QString::fromLatin1(StackView);
    // Both built-in kinds open the same stack view page and carry no shortcuts.
    k68->deviceType = ModuleDescriptor::K68TLCType;
    auto k57 = std::make_shared<ModuleDescriptor>();
    k57->name = QStringLiteral("K57-QMR");
    k57->image = QStringLiteral(":/icons/K57-QMR.png");
    k57->homepage = QString::fromLatin1(StackView);
    k57->deviceType = ModuleDescriptor::K57QMRType;
    return { k68, k57 };
}

std::shared_ptr<ModuleDescriptor> ModuleDescriptorReader::descriptor(
    const ptree& module, const QString& applicationDir)
{
    auto result = std::make_shared<ModuleDescriptor>();
    result->name = text(module, "name");
    result->image = path(module, "image", applicationDir);
    result->homepage = path(module, "homepage", applicationDir);
    result->deviceType = deviceType(module);
    result->shortcuts = shortcuts(module, applicationDir);
    return result;
}

std::vector<ModuleDescriptor::Shortcut> ModuleDescriptorReader::shortcuts(
    const ptree& module, const QString& applicationDir)
{
    std::vector<ModuleDescriptor::Shortcut> result;
    const auto list = module.get_child_optional("shortcuts");
    if (!list)
        return result;
    // Shortcuts keep file order, other elements are ignored, and each url and image resolves like
    // the module's own paths.
    for (const auto& [name, shortcut] : *list) {
        if (name == "shortcut") {
            result.push_back({ text(shortcut, "name"), path(shortcut, "url", applicationDir),
                path(shortcut, "image", applicationDir) });
        }
    }
    return result;
}

// Files written by hand often get the type wrong; such a module is taken for a K68-TLC.
int ModuleDescriptorReader::deviceType(const ptree& module)
{
    bool ok = false;
    // Surrounding spaces are dropped first, so " 2 " reads as 2; an empty or non-numeric type
    // fails and falls back.
    const int type = text(module, "type").trimmed().toInt(&ok, 10);
    return ok ? type : ModuleDescriptor::K68TLCType;
}

// Resource URLs and absolute paths stand as written; a relative path is taken from the
// application's directory. An absent element stays empty rather than naming the directory.
QString ModuleDescriptorReader::path(
    const ptree& node, const char* child, const QString& applicationDir)
{
    const QString written = text(node, child);
    if (written.isEmpty() || written.startsWith(QLatin1String("qrc:"))
        || !QFileInfo(written).isRelative())
        return written;
    // For example, "icons/unit.png" with applicationDir "/opt/app" becomes
    // "/opt/app/icons/unit.png".
    return applicationDir + QLatin1Char('/') + written;
}

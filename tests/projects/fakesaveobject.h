#pragma once
// The project content as the main window keeps it, with a real module manager and without the
// console: module entries go through the manager's own saving and loading rules (a malformed
// "type" or "id" throws, entries of unknown kinds are skipped, a project that requests no module
// does not load), and the manager's device requests are answered as the console answers them.
// Every call is logged, so a test can check what the project manager did and in which order.
//
// Thread: the test's thread. Owner: the test; AppProjects only points to it.
#include "modules/modulemanager.h"
#include "projects/iappsaveobject.h"
#include "projects/projectsettings.h"

#include <QStringList>
#include <QTemporaryDir>

#include <boost/property_tree/ptree.hpp>

#include <memory>

class FakeSaveObject : public IAppSaveObject
{
public:
    FakeSaveObject();

    bool saveContent(boost::property_tree::ptree& root) override;
    bool loadContent(const boost::property_tree::ptree& root) override;
    void resetContent() override;
    void setProjectTitle(const QString& name) override;

    // Adds a module with a port setting, as the add-module dialog would; a change of the project.
    void addModule(int type, int id, const std::string& port);
    int moduleCount() const { return static_cast<int>(manager->modules().size()); }
    // The module entries as the manager writes them into a project.
    boost::property_tree::ptree modules() const;

    ProjectSettings settings;
    QString title;
    bool failSave = false;
    QStringList log;

private:
    // The console's answer to a creation request: the device it made, with the id asked for.
    void answer(const console::CreateDeviceRequest& request);
    // Lets the answers the manager's requests are waiting for arrive.
    void deliverAnswers();

    QTemporaryDir applicationDir; // holds no descriptor file: the built-in module kinds
    std::shared_ptr<ModuleManager> manager;
    int nextDeviceId = 100;
};

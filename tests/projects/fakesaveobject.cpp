/*
 * Stands in for the main window's project content: a real ModuleManager built on an empty
 * temporary folder, plus project settings, a title and a log of each call. The manager's
 * device-creation requests come back through a queued connection, and answer() feeds a
 * device-created message straight back into the manager. deliverAnswers() flushes those queued
 * calls, so loadContent and addModule return only after the devices are answered. Saving writes
 * the modules and then the settings under "project"; loading removes the old modules first.
 */
#include "fakesaveobject.h"

#include <QCoreApplication>

namespace pt = boost::property_tree;

FakeSaveObject::FakeSaveObject()
    : manager(std::make_shared<ModuleManager>(applicationDir.path()))
{
    // Queued, as the console answers on its own thread after the request has gone out.
    QObject::connect(
        manager.get(), &ClientDevice::setProperty, manager.get(),
        [this](tdi::UInt16, tdi::UInt32 id, tdi::UInt32 size, void* value) {
            // The size check guards the cast below; property writes with any other id or size are
            // ignored.
            if (id == console::ReqCreateDevice && size == sizeof(console::CreateDeviceRequest))
                answer(*static_cast<const console::CreateDeviceRequest*>(value));
        },
        Qt::QueuedConnection);
}

void FakeSaveObject::answer(const console::CreateDeviceRequest& request)
{
    console::DeviceCreatedMessage created;
    // A negative requestedId takes the next number from the counter, so two such requests get 100
    // and then 101; a non-negative one is echoed unchanged.
    created.deviceId
        = static_cast<tdi::UInt32>(request.requestedId >= 0 ? request.requestedId : nextDeviceId++);
    created.deviceType = request.deviceType;
    created.param = request.param;
    manager->onMessage(console::MsgDeviceCreated, sizeof created, &created);
}

void FakeSaveObject::deliverAnswers()
{
    // Runs only the queued meta-calls posted to the manager, which carry the setProperty requests;
    // without this they would wait for an event loop the test never runs.
    QCoreApplication::sendPostedEvents(manager.get(), QEvent::MetaCall);
}

bool FakeSaveObject::saveContent(pt::ptree& root)
{
    log << "save";
    // A forced failure writes nothing at all.
    if (failSave)
        return false;
    // The caller must have added a "project" child; treeOf does so before calling.
    pt::ptree& project = root.get_child("project");
    return manager->saveModules(project) && settings.write(project);
}

// As the main window loads: the old modules go first, then the manager reads the entries.
bool FakeSaveObject::loadContent(const pt::ptree& root)
{
    log << "load";
    const auto project = root.get_child_optional("project");
    if (!project)
        return false;
    manager->removeAllModules();
    const bool requested = manager->loadModules(*project);
    deliverAnswers();
    // The settings are read first and so are applied even when no module was requested, although
    // the result is then false.
    return settings.read(*project) && requested;
}

void FakeSaveObject::resetContent()
{
    log << "reset";
    manager->removeAllModules();
    settings.reset();
    // Clearing the title goes through setProjectTitle, so a reset also logs "title:".
    setProjectTitle(QString());
}

void FakeSaveObject::setProjectTitle(const QString& name)
{
    log << "title:" + name;
    title = name;
}

void FakeSaveObject::addModule(int type, int id, const std::string& port)
{
    // Builds a one-entry project and sends it through the manager's own loading rules; unlike
    // loadContent, the existing modules stay.
    pt::ptree project;
    pt::ptree& module = project.add_child("modules.module", pt::ptree());
    module.put("type", type);
    module.put("id", id);
    module.put("settings.serial_port", port);
    manager->loadModules(project);
    deliverAnswers();
}

pt::ptree FakeSaveObject::modules() const
{
    pt::ptree project;
    manager->saveModules(project);
    return project.get_child("modules");
}

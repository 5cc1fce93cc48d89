#include "app/application.h"

#include "core/logger.h"

Application::Application()
{
    Logger::getInstance()->open();
}

Application::~Application()
{
    Logger::destroyInstance();
}

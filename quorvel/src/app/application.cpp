/*
 * Ties the logger's lifetime to the application object's.
 */
#include "app/application.h"

#include "core/logger.h"

Application::Application() : m_cancelled(false)
{
    Logger::getInstance()->open();
}

Application::~Application()
{
    Logger::destroyInstance();
}

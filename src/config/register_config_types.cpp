/*
 * Registers two configuration components with the engine, each under a string equal to its class
 * name.
 */
#include "config/register_config_types.h"

#include "config/firebase_initialization.h"
#include "config/remote_configuration_setting.h"

void register_config_types() {
    engine::register_type<RemoteConfigurationSetting>("RemoteConfigurationSetting");
    engine::register_type<firebaseInitialization>("firebaseInitialization");
}

// The connectivity watch: every 5 s of game time it reads the device's reachability and puts
// the no-internet panel (built from a template, surviving scene changes) in front of the
// player while there is none. OpenWifiSettings opens the system's Wi-Fi settings screen.
#pragma once

#include <string>

#include "platform/engine/engine.h"

class NetCheck : public engine::Component {
public:
    // Template name under assets/templates/.
    std::string noInternetPanelTemplate;

    void ShowNoInternetPanel();
    void HideNoInternetPanel();

    static void bind(engine::TypeBinder<NetCheck>& b);

protected:
    void awake() override;
    void on_enable() override;

private:
    engine::Routine watch();

    engine::Ref<engine::GameObject> currentPanel;
    bool isInternetAvailable = true;
};

class OpenWifiSettings : public engine::Component {
public:
    void OpenWiFiSettings();
    static void bind(engine::TypeBinder<OpenWifiSettings>& b);
};

// The one ad broker of the app: owns both ad networks and the five formats, and the
// cross-format state that decides whether an app-open ad may appear on the focus return.
// Everything here runs on the main thread.
#pragma once

#include "platform/engine/engine.h"

class RemoteConfigurationSetting;

class Ads_Manager : public engine::Component {
public:
    // The live manager; the first one created keeps it.
    static engine::Ref<Ads_Manager> instance;

    // Source of every remote switch; set by the scene.
    engine::Ref<RemoteConfigurationSetting> remoteSetting;

    // Per-format network choice, copied from the remote keys before InitializeAdmob().
    bool isAdmobBanner = false;
    bool isAdmobAppOpen = false;
    bool isAdmobInter = false;

    void InitializeAdmob();
    void InitializeMaxlovin();

    static void bind(engine::TypeBinder<Ads_Manager>& b);
};

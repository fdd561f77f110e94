#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofx/image_effect.hpp"
#include "ql3d/params/param_row.hpp"
#include "ql3d/params/source.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/scene3d.hpp"

// One generator node of the host.
class Quorlam3DPlugin : public OFX::ImageEffect {
  public:
    // A row of the parameter table with the host's parameter of that name (null when the host
    // could not give it, or for a kind that is not fetched).
    struct Handle {
        const ql3d::params::Spec* spec = nullptr;
        OFX::Param* param = nullptr;
    };

    // The host's parameters at one time, for the engine. Made by the operation that reads and
    // never shared between threads; never raises.
    class ParamSource : public ql3d::params::Source {
      public:
        ParamSource(Quorlam3DPlugin* plugin, double time) : plugin(plugin), time(time) {}

        double number(const ql3d::params::Spec& spec) override;
        // The value of the table row of that name; 0 for a name the table does not hold.
        double number(const char* name);
        ql3d::Colour colour(const ql3d::params::Spec& spec) override;

        Quorlam3DPlugin* plugin;
        double time;
        std::int32_t easing = -1;  // "camEasing" at time, read on first need
        std::vector<double> keyTimes;

      private:
        double eased(OFX::DoubleParam& param, double value);
    };

    explicit Quorlam3DPlugin(OfxImageEffectHandle handle);
    ~Quorlam3DPlugin() override;

    void render(const OFX::RenderArguments& args) override;
    void getClipPreferences(OFX::ClipPreferencesSetter& preferences) override;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

    // Loads the chosen package, builds its scene and then the route; statuses follow. An
    // unchanged package's scene that another instance holds is taken as it is, unless fromDisk
    // asks for a load and build anew (the user's "Paket neu laden").
    void reloadPackage(bool fromDisk = false);
    // Builds the route over the current scene from the stations or the imported route file.
    void rebuildRoute();
    // Hides the controls that do not apply at this time.
    void updateVisibility(double time);

    // Starts the search app (route or place mode) and says in the import status how it went.
    void startSearchWindow(bool routeMode);
    // Loads the package or route the search apps' newest receipt names.
    void loadLatestImport();

    // The current value of a text parameter; empty when there is none.
    std::string text(const char* name);
    // Import, package and route status, one per line, the empty ones left out (the package
    // line always stands).
    std::string status();
    void setImportStatus(std::string text);
    // Shows status() in the parameter "info".
    void publishInfo();
    // Sets a parameter from code: doubles clamped to their range, integers and choices rounded,
    // booleans from > 0.5. With keepAnimated a parameter with key frames keeps them.
    void setNumber(const char* name, double value, bool keepAnimated);
    void setText(const char* name, const std::string& value);

    OFX::Clip* outputClip = nullptr;
    std::map<std::string, Handle> params;
    std::atomic<std::shared_ptr<const ql3d::Scene3D>> scene;
    std::atomic<std::shared_ptr<const ql3d::RouteData>> route;
    std::mutex stateMutex;
    std::string packageStatus;
    std::string routeStatus;
    std::string importStatus;
    bool selfEdit = false;
    std::mutex renderMutex;
    std::vector<float> pixels;

    // The host's parameter of that name, or null.
    OFX::Param* hostParam(const char* name) const;
};

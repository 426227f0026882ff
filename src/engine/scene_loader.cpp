/*
 * Turns JSON scene and template files into trees of GameObjects. The work has two passes: the
 * first creates objects and components and queues each component's settings, and the second reads
 * the queued settings once the whole tree exists, so a reference may point at an object described
 * later in the file. An included template runs both passes in a nested build before the outer file
 * goes on. Parsed documents come from a mutex-guarded cache shared by the process, while the
 * position being read, the include depth and the active recording are per thread. Faults in a
 * file's content surface as SceneError with file and JSON path.
 */
#include "engine/scene_loader.h"

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "platform/engine/log.h"
#include "json/bounded_json.h"
#include "platform/engine/registry.h"

namespace engine {

namespace {

// Where the setting being read sits, for the warnings its reader raises.
struct ReadingAt {
    // Both pointers are borrowed from apply_settings and hold only while its ReadingScope lives. A
    // null file means that no setting is being read on this thread.
    const std::filesystem::path* file = nullptr;
    const std::string* where = nullptr;
};
thread_local ReadingAt reading_at;

// Clears the position on exit, also when a setting's reader throws. It does not restore an earlier
// position, so an outer scope's position would be lost after a nested one.
struct ReadingScope {
    ReadingScope(const std::filesystem::path& file, const std::string& where) { reading_at = {&file, &where}; }
    ~ReadingScope() { reading_at = {}; }
};

using nlohmann::json;
using Resolver = std::function<GameObject*(std::string_view path)>;

// Extends the path used in messages: "/objects/0" and "name" give "/objects/0/name", and an empty
// parent gives "/name".
std::string child_path(const std::string& parent, const std::string& key) { return parent + "/" + key; }

// Presents a JSON node to a component's setting reader. It keeps references to the node and the
// resolver, so both must outlive it and every child it hands out.
class JsonValue final : public SettingValue {
public:
    JsonValue(const json& node, std::string where, const Resolver& resolve)
        : node_(node), where_(std::move(where)), resolve_(resolve) {}

    bool is_null() const override { return node_.is_null(); }
    bool is_bool() const override { return node_.is_boolean(); }
    bool is_number() const override { return node_.is_number(); }
    bool is_string() const override { return node_.is_string(); }
    bool is_array() const override { return node_.is_array(); }
    bool is_object() const override { return node_.is_object(); }
    // On a node of another type, get throws a json::exception, which apply_settings turns into a
    // SceneError. Readers that want their own message test the type first.
    bool as_bool() const override { return node_.get<bool>(); }
    double as_number() const override { return node_.get<double>(); }
    std::string as_string() const override { return node_.get<std::string>(); }
    // Zero for anything but an array. nlohmann's own size() would give 1 for a number and the
    // member count for an object.
    std::size_t size() const override { return node_.is_array() ? node_.size() : 0; }

    const SettingValue& at(std::size_t i) const override {
        if (!node_.is_array() || i >= node_.size()) throw SettingError("no element " + std::to_string(i));
        // The caller gets a reference, so the child is stored here. A deque keeps references to
        // earlier elements valid as it grows, which a vector would not. Asking twice for the same
        // element stores two children.
        return children_.emplace_back(node_[i], child_path(where_, std::to_string(i)), resolve_);
    }
    bool has(std::string_view m) const override { return node_.is_object() && node_.contains(m); }
    const SettingValue& member(std::string_view m) const override {
        // The check must come first: operator[] on a const json has undefined behaviour for a
        // missing key.
        if (!has(m)) throw SettingError("missing \"" + std::string(m) + "\"");
        return children_.emplace_back(node_[std::string(m)], child_path(where_, std::string(m)), resolve_);
    }
    GameObject* resolve_object() const override {
        // JSON null is a deliberate "no object" and gives nullptr, while a path that finds nothing
        // is an error. A reader can therefore take nullptr to mean null in the file.
        if (node_.is_null()) return nullptr;
        if (!node_.is_string()) throw SettingError("expected an object path");
        std::string path = node_.get<std::string>();
        GameObject* found = resolve_(path);
        if (!found) throw SettingError("path '" + path + "' does not resolve");
        return found;
    }
    const std::string& where() const { return where_; }

private:
    const json& node_;
    std::string where_;
    const Resolver& resolve_;
    mutable std::deque<JsonValue> children_;
};

// Templates being built inside other files on this thread, to stop a template that includes
// itself.
thread_local int include_depth = 0;

// Parsed scene and template files, kept for the process: every game (the simulator starts
// thousands) builds the same files, and parsing them was most of a game's start. An entry is
// used only while the file holds the very text it was parsed from; documents are never changed.
class ParsedFiles {
public:
    // The file is read on every call and only the parse is saved. Parsing runs outside the lock so
    // that a long parse does not hold up other threads; two threads may then parse the same text,
    // and the later one replaces the entry.
    std::shared_ptr<const json> get(const std::filesystem::path& file, bounded_json::Problem& problem) {
        std::string why;
        std::optional<std::string> read = bounded_json::read_file(file, bounded_json::kMaxFileBytes, why);
        if (!read) {
            problem = {};
            problem.reason = why;
            return nullptr;
        }
        std::string text = std::move(*read);
        // Normalizing is purely textual: "assets/./scenes/a.json" and "assets/scenes/a.json" share
        // an entry, but symbolic links are not followed.
        const std::string key = file.lexically_normal().string();
        {
            std::lock_guard lock(mutex_);
            auto it = files_.find(key);
            if (it != files_.end() && it->second.text == text) return recorded(key, it->second.doc);
        }
        auto doc = bounded_json::parse(text, problem);
        if (!doc) return nullptr;
        auto parsed = std::make_shared<const json>(std::move(*doc));
        std::lock_guard lock(mutex_);
        // Replacing an entry does not disturb builds still using the old document, since they hold
        // their own shared_ptr to it.
        files_[key] = Entry{std::move(text), parsed};
        return recorded(key, parsed);
    }

    // A data file ({"$file": ...}): read and parsed as it always was (its errors keep their
    // wording), and kept like the others.
    std::shared_ptr<const json> data_file(const std::filesystem::path& file) {
        std::string why;
        std::optional<std::string> read = bounded_json::read_file(file, bounded_json::kMaxFileBytes, why);
        if (!read) return nullptr;
        std::string text = std::move(*read);
        // The prefix keeps this entry apart from one that get() makes for the same path, because
        // the two go through different parsers. unchanged() uses it to pick the matching method.
        const std::string key = "data:" + file.lexically_normal().string();
        {
            std::lock_guard lock(mutex_);
            auto it = files_.find(key);
            if (it != files_.end() && it->second.text == text) return recorded(key, it->second.doc);
        }
        auto parsed = std::make_shared<const json>(json::parse(text));   // throws json::parse_error
        std::lock_guard lock(mutex_);
        files_[key] = Entry{std::move(text), parsed};
        return recorded(key, parsed);
    }

    // Whether `path` (a key handed to a Recording) still holds the same text.
    bool unchanged(const SceneLoader::ReadFile& file) {
        const bool data = file.path.starts_with("data:");
        // Drops the five characters of "data:", so "data:assets/x.json" becomes "assets/x.json".
        const std::filesystem::path path = data ? file.path.substr(5) : file.path;
        try {
            bounded_json::Problem problem;
            std::shared_ptr<const json> now = data ? data_file(path) : get(path, problem);
            // Compares document addresses, not contents: the cache returns the same document as
            // long as the text matches. The recorded pointer keeps the old document alive, so its
            // address cannot be reused. If a file was changed, loaded and changed back, it was
            // parsed anew and counts as changed.
            return now && now == file.held;
        } catch (const std::exception&) {
            // A data file that is now malformed throws while being parsed, and counts as changed.
            return false;
        }
    }

    // The innermost Recording alive on this thread, or null when reads are not being noted.
    static inline thread_local SceneLoader::Recording* recording = nullptr;

private:
    // Cache hits are noted as well as fresh parses, and a file read twice is listed twice. Files
    // that could not be read or parsed never get here.
    static std::shared_ptr<const json> recorded(const std::string& key, std::shared_ptr<const json> doc) {
        if (recording) recording->files.push_back({key, doc});
        return doc;
    }

public:

private:
    struct Entry {
        std::string text;
        std::shared_ptr<const json> doc;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> files_;
};

ParsedFiles& parsed_files() {
    static ParsedFiles files;
    return files;
}

// One component whose settings wait for the second pass. The pointers are not owning: the
// component belongs to its GameObject, and the node lies inside the document held by the Build.
struct PendingSettings {
    Component* component;
    const TypeInfo* type;
    const json* node;
    std::string where;
};

}  // namespace

// The work on one file. Call set_assets_dir before object(), because included templates are looked
// up there, and call apply_settings last, while the built objects are still alive.
class SceneLoader::Build {
public:
    Build(std::filesystem::path file, bool resolve_live) : file_(std::move(file)), resolve_live_(resolve_live) {
        bounded_json::Problem problem;
        doc_ = parsed_files().get(file_, problem);
        // A nonzero line in the problem means the text was read but did not parse; otherwise the
        // file is reported as unreadable.
        if (!doc_) fail("", problem.line ? "malformed JSON: " + problem.describe() : "cannot read the file");
    }

    const json& doc() const { return *doc_; }

    std::unique_ptr<GameObject> object(const json& node, const std::string& where, GameObject* parent) {
        if (!node.is_object()) fail(where, "expected an object description");
        if (node.contains("template")) return included(node, where, parent);
        // Checked ahead of the loop because the constructor needs the name; the loop then skips
        // that member.
        if (!node.contains("name") || !node["name"].is_string()) fail(where, "an object needs a \"name\" string");
        auto obj = std::make_unique<GameObject>(node["name"].get<std::string>());
        obj->parent_ = parent;
        // nlohmann::json iterates members in sorted key order, not file order. "children" thus
        // comes before "components", and the settings of child components are queued, and later
        // applied, before those of their parent.
        for (auto& [key, value] : node.items()) {
            std::string at = child_path(where, key);
            if (key == "name") continue;
            if (key == "active") {
                if (!value.is_boolean()) fail(at, "expected true or false");
                obj->active_self_ = value.get<bool>();
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vector3 v = vector3(value, at);
                if (key == "position") obj->transform().local_position = v;
                if (key == "rotation") obj->transform().local_euler_angles = v;
                if (key == "scale") obj->transform().local_scale = v;
            } else if (key == "components") {
                if (!value.is_array()) fail(at, "expected an array");
                for (std::size_t i = 0; i < value.size(); ++i) component(*obj, value[i], child_path(at, std::to_string(i)));
            } else if (key == "children") {
                if (!value.is_array()) fail(at, "expected an array");
                for (std::size_t i = 0; i < value.size(); ++i)
                    obj->children_.push_back(object(value[i], child_path(at, std::to_string(i)), obj.get()));
            } else {
                fail(at, "unknown object member \"" + key + "\"");
            }
        }
        // The parent and the active flag were written straight to their fields, so the state
        // derived from them is refreshed once the members are in.
        obj->refresh_active_in_hierarchy();
        return obj;
    }

    // Applies every component's settings once all objects of the file exist.
    void apply_settings(const std::vector<GameObject*>& roots) {
        // For "Canvas/Menu/Play" the root is "Canvas" and find_child gets "Menu/Play". When
        // several roots share a name, a bare name gives the first, while a longer path tries each
        // in turn. Live objects are asked only after the file's own.
        Resolver resolve = [&](std::string_view path) -> GameObject* {
            auto slash = path.find('/');
            std::string_view root = path.substr(0, slash);
            for (GameObject* r : roots)
                if (r->name() == root) {
                    if (slash == std::string_view::npos) return r;
                    if (GameObject* found = r->find_child(path.substr(slash + 1))) return found;
                }
            return resolve_live_ && Runtime::exists() ? Runtime::current().find_path(path) : nullptr;
        };
        for (auto& p : pending_) {
            for (auto& [key, value] : p.node->items()) {
                // These two were already handled by component(), so a setting with either name
                // would never reach its reader.
                if (key == "type" || key == "enabled") continue;
                std::string at = child_path(p.where, key);
                const SettingInfo* setting = p.type->setting(key);
                if (!setting) fail(at, "'" + p.type->name + "' has no setting \"" + key + "\"");
                // The value and all children taken from it die at the end of this iteration, so a
                // reader must copy what it keeps. For a "$file" value, messages still give the
                // setting's path in this file.
                JsonValue v(data_file_or(value, at), at, resolve);
                try {
                    ReadingScope reading(file_, at);
                    setting->read(*p.component, v);
                } catch (const SettingError& e) {
                    fail(at, e.what());
                } catch (const json::exception& e) {
                    fail(at, e.what());
                }
            }
        }
    }

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        // With file "a.json", path "/scale" and text "expected [x, y, z]" the message is "a.json:
        // /scale: expected [x, y, z]". An empty path is left out.
        throw SceneError(file_.string() + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    void set_assets_dir(std::filesystem::path dir) { assets_dir_ = std::move(dir); }

private:
    // {"template": NAME, "name": ..., "active": ..., "position": ..., "rotation": ..., "scale": ...}:
    // the template built in place (its references resolve inside the template), with these
    // members replacing the template root's own.
    std::unique_ptr<GameObject> included(const json& node, const std::string& where, GameObject* parent) {
        const json& name = node["template"];
        std::string at = child_path(where, "template");
        // A bare name is required: "ui/button" and "button.json" are both refused, since
        // template_file adds the folder and the extension itself.
        if (!name.is_string() || name.get<std::string>().empty() ||
            name.get<std::string>().find_first_of("/\\.") != std::string::npos)
            fail(at, "expected the name of a template under templates/");
        // Eight nested includes are allowed and a ninth fails, which is what ends a template that
        // includes itself.
        if (include_depth >= 8) fail(at, "templates include each other too deeply");
        std::unique_ptr<GameObject> obj;
        ++include_depth;
        try {
            // The template's settings are applied before this returns. Renaming its root below
            // therefore does not break paths written with the original root name, and its
            // references cannot reach the including file's objects.
            obj = SceneLoader(assets_dir_).build_template(name.get<std::string>(), resolve_live_);
        } catch (const SceneError& e) {
            --include_depth;
            // Each level puts its own file and path in front, so the message shows the chain of
            // includes down to the fault.
            fail(at, e.what());
        }
        --include_depth;
        obj->parent_ = parent;
        for (auto& [key, value] : node.items()) {
            std::string member_at = child_path(where, key);
            if (key == "template") continue;
            if (key == "name") {
                if (!value.is_string()) fail(member_at, "expected a string");
                obj->set_name(value.get<std::string>());
            } else if (key == "active") {
                if (!value.is_boolean()) fail(member_at, "expected true or false");
                obj->active_self_ = value.get<bool>();
            } else if (key == "position") {
                obj->transform().local_position = vector3(value, member_at);
            } else if (key == "rotation") {
                obj->transform().local_euler_angles = vector3(value, member_at);
            } else if (key == "scale") {
                obj->transform().local_scale = vector3(value, member_at);
            } else {
                fail(member_at, "an included template takes only name, active, position, rotation and scale");
            }
        }
        // Needed again, because the template was built without a parent and its active flag may
        // just have been replaced.
        obj->refresh_active_in_hierarchy();
        return obj;
    }

    // A setting written as {"$file": "engagement/x.json"} takes its value from that data file
    // under the assets folder.
    const json& data_file_or(const json& value, const std::string& where) {
        // Only an object whose sole member is "$file" is replaced. With a second member beside it,
        // or when nested deeper in a value, it reaches the reader as plain JSON.
        if (!value.is_object() || value.size() != 1 || !value.contains("$file")) return value;
        const json& name = value["$file"];
        if (!name.is_string()) fail(where, "\"$file\" must name a file under the assets folder");
        std::filesystem::path relative(name.get<std::string>());
        // Compares whole path parts: "a/../b.json" is refused, while "a..b.json" is an ordinary
        // name.
        for (const auto& part : relative)
            if (part == "..") fail(where, "\"$file\" must stay inside the assets folder");
        // Joining an absolute path to the assets folder would discard the folder.
        if (relative.is_absolute() || relative.extension() != ".json")
            fail(where, "\"$file\" must be a relative .json path under the assets folder");
        // This map keeps the document alive for the returned reference. Further uses of the same
        // path in this build share it without another read, so they see the same content.
        auto& doc = data_files_[relative.string()];
        if (!doc) {
            try {
                doc = parsed_files().data_file(assets_dir_ / relative);
            } catch (const json::parse_error& e) {
                fail(where, "data file '" + relative.string() + "': malformed JSON: " + e.what());
            }
            if (!doc) fail(where, "cannot read data file '" + relative.string() + "'");
        }
        return *doc;
    }

    void component(GameObject& obj, const json& node, const std::string& where) {
        if (!node.is_object() || !node.contains("type") || !node["type"].is_string())
            fail(where, "a component needs a \"type\" string");
        std::string type_name = node["type"].get<std::string>();
        const TypeInfo* type = Registry::global().find(type_name);
        if (!type) fail(child_path(where, "type"), "unknown component type '" + type_name + "'");
        auto c = type->create();
        c->owner_ = &obj;
        c->type_ = type;
        if (node.contains("enabled")) {
            if (!node["enabled"].is_boolean()) fail(child_path(where, "enabled"), "expected true or false");
            c->enabled_ = node["enabled"].get<bool>();
        }
        // Queued before the move below, which would leave c empty. The component itself stays
        // where it is, so the raw pointer remains good.
        pending_.push_back({c.get(), type, &node, where});
        obj.components_.push_back(std::move(c));
    }

    Vector3 vector3(const json& v, const std::string& where) const {
        // The size is tested before the elements, as indexing a const array past its end is
        // undefined. Integers are accepted: [1, 2.5, 0] gives 1.0, 2.5 and 0.0.
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            fail(where, "expected [x, y, z]");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    std::filesystem::path file_;
    bool resolve_live_;
    // Keeps the nodes in pending_ valid even if the cache replaces this file's entry during the
    // build.
    std::shared_ptr<const json> doc_;
    std::vector<PendingSettings> pending_;
    std::filesystem::path assets_dir_;
    std::map<std::string, std::shared_ptr<const json>> data_files_;
};

void setting_warning(std::string_view message) {
    if (reading_at.file)
        log_warning(reading_at.file->string() + ": " + *reading_at.where + ": " + std::string(message));
    else
        log_warning(message);
}

std::filesystem::path SceneLoader::scene_file(std::string_view name) const {
    return assets_dir_ / "scenes" / (std::string(name) + ".json");
}

std::filesystem::path SceneLoader::template_file(std::string_view name) const {
    return assets_dir_ / "templates" / (std::string(name) + ".json");
}

std::vector<std::unique_ptr<GameObject>> SceneLoader::build_scene(std::string_view name, bool resolve_live) const {
    Build build(scene_file(name), resolve_live);
    build.set_assets_dir(assets_dir_);
    const json& doc = build.doc();
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        build.fail("", "a scene needs an \"objects\" array");
    std::vector<std::unique_ptr<GameObject>> roots;
    // Plain pointers for path lookup. They survive growth of roots, which moves the owning
    // pointers but not the objects.
    std::vector<GameObject*> raw;
    for (std::size_t i = 0; i < doc["objects"].size(); ++i) {
        roots.push_back(build.object(doc["objects"][i], "/objects/" + std::to_string(i), nullptr));
        raw.push_back(roots.back().get());
    }
    build.apply_settings(raw);
    return roots;
}

std::unique_ptr<GameObject> SceneLoader::build_template(std::string_view name, bool resolve_live) const {
    Build build(template_file(name), resolve_live);
    build.set_assets_dir(assets_dir_);
    auto root = build.object(build.doc(), "", nullptr);
    build.apply_settings({root.get()});
    // Set after the build, so if the file's root is itself an included template, this outer name
    // replaces the inner one.
    root->template_ = std::string(name);
    return root;
}

// Recordings nest as a stack: the inner one takes the reads made while it lives, and the outer
// does not see them. Destroy them in reverse order on the thread that made them.
SceneLoader::Recording::Recording() : previous_(ParsedFiles::recording) { ParsedFiles::recording = this; }
SceneLoader::Recording::~Recording() { ParsedFiles::recording = previous_; }

bool SceneLoader::unchanged(const std::vector<ReadFile>& files) {
    // Checked with no recording on, so that the check reads nothing into one.
    Recording* active = std::exchange(ParsedFiles::recording, nullptr);
    bool same = true;
    for (const ReadFile& f : files)
        if (!parsed_files().unchanged(f)) {
            same = false;
            break;
        }
    // Reached even when a file fails to parse, since ParsedFiles::unchanged turns standard
    // exceptions into false. An empty list counts as unchanged.
    ParsedFiles::recording = active;
    return same;
}

}  // namespace engine

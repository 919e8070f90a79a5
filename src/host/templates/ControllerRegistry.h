#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/scene/Behaviour.h"
#include "host/scene/Element.h"
#include "host/scene/Geometry.h"
#include "host/templates/Template.h"
#include "host/templates/TemplateError.h"

namespace host {

// A forward declaration is enough, since a shared_ptr may be passed around while its type is
// incomplete.
struct Sprite;

// What a binding needs while a template instance is being bound: element lookup relative to the controller's
// node, item templates and sprites. Every failure throws TemplateError naming the template and the node.
class BindContext {
public:
    virtual ~BindContext() = default;
    virtual Element& ResolvePath(const std::string& path) = 0;
    virtual TemplateRef LoadTemplate(const std::string& path) = 0;
    virtual std::shared_ptr<Sprite> LoadSprite(const std::string& path) = 0;
    // Must throw and not return: the readers go straight on to use the value after their check.
    [[noreturn]] virtual void Fail(const std::string& what) = 0;
};

// The argument an event passes to a method: a click's bound argument, a field's text, a drop-down's value.
struct EventArg {
    std::optional<std::string> text;
    std::optional<int> number;
};

// Tells which member of EventArg a registered method reads.
enum class MethodArg { None, String, Int };

namespace detail {
// Declared without a body, so registering a field of an unsupported type fails at compile time.
template <class M>
struct FieldReader;

// Yields a plain pointer into the element tree without taking ownership. A pointer to Element
// takes the resolved element itself; any other type is looked up among its components, and a
// missing one is a failure, not null.
template <class C>
struct FieldReader<C*> {
    static C* Read(const nlohmann::json& v, BindContext& ctx) {
        if (!v.is_string()) ctx.Fail("expects an element path");
        Element& e = ctx.ResolvePath(v.get<std::string>());
        if constexpr (std::is_same_v<C, Element>) {
            return &e;
        } else {
            C* c = e.GetComponent<C>();
            if (!c) ctx.Fail("element \"" + v.get<std::string>() + "\" has no component of the field's type");
            return c;
        }
    }
};
// Reads each item with the reader of T, so arrays of whatever has a reader work, nested ones
// included. An empty array gives an empty vector.
template <class T>
struct FieldReader<std::vector<T>> {
    static std::vector<T> Read(const nlohmann::json& v, BindContext& ctx) {
        if (!v.is_array()) ctx.Fail("expects an array");
        std::vector<T> out;
        for (const auto& item : v) out.push_back(FieldReader<T>::Read(item, ctx));
        return out;
    }
};
template <>
struct FieldReader<TemplateRef> {
    static TemplateRef Read(const nlohmann::json& v, BindContext& ctx) {
        if (!v.is_string()) ctx.Fail("expects a template path");
        return ctx.LoadTemplate(v.get<std::string>());
    }
};
template <>
struct FieldReader<std::shared_ptr<Sprite>> {
    static std::shared_ptr<Sprite> Read(const nlohmann::json& v, BindContext& ctx) {
        if (!v.is_string()) ctx.Fail("expects a sprite path");
        return ctx.LoadSprite(v.get<std::string>());
    }
};
template <>
struct FieldReader<Vector2> {
    static Vector2 Read(const nlohmann::json& v, BindContext& ctx) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) ctx.Fail("expects [x, y]");
        return {v[0].get<float>(), v[1].get<float>()};
    }
};
template <class T>
    requires std::is_arithmetic_v<T> || std::is_same_v<T, std::string>
struct FieldReader<T> {
    static T Read(const nlohmann::json& v, BindContext& ctx) {
        // Kinds are not mixed: `true` is refused for a number and 1 for a bool. Every JSON number
        // passes for every numeric type, so 2.7 read into an int becomes 2.
        const bool ok = std::is_same_v<T, std::string> ? v.is_string()
                        : std::is_same_v<T, bool>      ? v.is_boolean()
                                                       : v.is_number();
        if (!ok) ctx.Fail("has a value of the wrong type");
        return v.get<T>();
    }
};
}  // namespace detail

// A controller type the templates may name: how to make one, its fields and its methods.
struct ControllerType {
    struct Method {
        MethodArg arg = MethodArg::None;
        std::function<void(Behaviour&, const EventArg&)> call;
    };
    std::string name;
    std::function<std::unique_ptr<Behaviour>()> create;
    std::map<std::string, std::function<void(Behaviour&, const nlohmann::json&, BindContext&)>, std::less<>> fields;
    std::map<std::string, Method, std::less<>> methods;
    // Runs once the whole instance is built and bound, before it enters the scene.
    std::function<void(Behaviour&)> bound;
};

template <class T>
class ControllerBuilder {
public:
    explicit ControllerBuilder(ControllerType& type) : type_(type) {}

    // A field the template sets: element or component pointers and arrays of them are element paths,
    // TemplateRef a template path, numbers, text, bools and Vector2 plain values.
    template <class M>
    ControllerBuilder& Field(const std::string& name, M T::*member) {
        type_.fields[name] = [member](Behaviour& b, const nlohmann::json& v, BindContext& ctx) {
            // The cast is unchecked, so the Behaviour passed in must be the T this entry was
            // registered for, as `create` makes it. The member is assigned only after Read
            // returns; a failed read leaves it unchanged.
            static_cast<T&>(b).*member = detail::FieldReader<M>::Read(v, ctx);
        };
        return *this;
    }
    ControllerBuilder& Method(const std::string& name, void (T::*fn)()) {
        type_.methods[name] = {MethodArg::None, [fn](Behaviour& b, const EventArg&) { (static_cast<T&>(b).*fn)(); }};
        return *this;
    }
    ControllerBuilder& Method(const std::string& name, void (T::*fn)(const std::string&)) {
        type_.methods[name] = {MethodArg::String, [fn](Behaviour& b, const EventArg& a) {
                                   (static_cast<T&>(b).*fn)(a.text.value_or(std::string{}));
                               }};
        return *this;
    }
    // Separate from the overload above because a member function taking its string by value has a
    // different pointer type.
    ControllerBuilder& Method(const std::string& name, void (T::*fn)(std::string)) {
        type_.methods[name] = {MethodArg::String, [fn](Behaviour& b, const EventArg& a) {
                                   (static_cast<T&>(b).*fn)(a.text.value_or(std::string{}));
                               }};
        return *this;
    }
    ControllerBuilder& Method(const std::string& name, void (T::*fn)(int)) {
        type_.methods[name] = {MethodArg::Int, [fn](Behaviour& b, const EventArg& a) {
                                   (static_cast<T&>(b).*fn)(a.number.value_or(0));
                               }};
        return *this;
    }

    // What the controller does once its instance is bound (follow an animator, check its fields); an
    // exception fails the template, naming it and the node.
    ControllerBuilder& OnBound(std::function<void(T&)> fn) {
        type_.bound = [fn = std::move(fn)](Behaviour& b) { fn(static_cast<T&>(b)); };
        return *this;
    }

private:
    ControllerType& type_;
};

// Controller types by name, filled by the app at start-up and read by the template loader.
class ControllerRegistry {
public:
    // T must be default-constructible. The returned builder can be chained, as in
    // Register<T>("Name").Field(...).Method(...), and must not outlive the registry, whose entry
    // it refers to.
    template <class T>
    ControllerBuilder<T> Register(const std::string& name) {
        static_assert(std::is_base_of_v<Behaviour, T>, "a controller is a Behaviour");
        // Map entries keep their address when others are added, so the builder's reference and
        // pointers returned by Find stay valid across later registrations.
        auto& type = types_[name];
        // Registering a name again starts from an empty type, so fields and methods of the earlier
        // registration are gone.
        type = ControllerType{};
        type.name = name;
        type.create = [] { return std::make_unique<T>(); };
        return ControllerBuilder<T>(type);
    }
    // Returns null for an unknown name. The pointer belongs to the registry.
    const ControllerType* Find(std::string_view name) const {
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, ControllerType, std::less<>> types_;
};

}  // namespace host

// Groups, entries and the editor record; see model.h.
#include "model/model.h"

#include <algorithm>
#include <string>

#include "model/dict.h"

namespace model {

namespace {

constexpr std::size_t entry_step = 16;

// Sorts `items` stably by the integer "Order" of each item's metaproperty,
// read once per item rather than once per comparison.
template <typename T, typename MetaOf>
void stable_sort_by_order(std::vector<T>& items, MetaOf meta_of) {
    std::vector<std::pair<int, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(dict_get_int(meta_of(items[i]), "Order", 0), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& k : keys) sorted.push_back(std::move(items[k.second]));
    items = std::move(sorted);
}

}  // namespace

std::unique_ptr<editor> new_editor(session& run, std::string_view domain,
                                   const plist::Value& defaults, const plist::Value& meta) {
    return std::make_unique<editor>(run, domain, defaults, meta);
}

prop_group* editor_add_group(editor& ed) {
    if (ed.group_count() >= max_groups) return nullptr;
    ed.groups.push_back(std::make_unique<prop_group>());
    return ed.groups.back().get();
}

plist::Value make_group_meta(const plist::Value& name, int order) {
    plist::Value meta = plist::Value::dictionary();
    meta.insert("Description", name);
    meta.insert("Help", plist::Value::string("None"));
    meta.insert("Order", plist::Value::string(std::to_string(order)));
    return meta;
}

prop_group* find_group(editor& ed, const plist::Value& name, const plist::Value& groups_dict) {
    if (name.is_string()) {
        auto it = ed.group_index_.find(name.text());
        if (it != ed.group_index_.end()) return it->second;
    } else {
        for (const auto& g : ed.groups)
            if (plist::equal(g->name, name)) return g.get();
    }
    int before = ed.group_count();
    prop_group* group = editor_add_group(ed);
    if (!group) return nullptr;
    group->name = name.deep_copy();
    if (group->name.is_string()) ed.group_index_.emplace(group->name.text(), group);
    plist::Value described =
        groups_dict.is_dictionary() ? groups_dict.get(group->name) : plist::Value();
    if (described) {
        group->meta = described;
    } else {
        group->meta = make_group_meta(group->name, before + 1);
        ed.run.meta_changes += 1;
    }
    return group;
}

prop_entry* group_add_entry(prop_group& group, const plist::Value& key) {
    // The recorded capacity grows in steps of 16, as the group's slots are
    // counted; the storage itself grows geometrically (emplace_back), so that
    // adding n entries costs O(n) rather than O(n^2/16) copies.
    if (group.entries.size() == group.capacity_) group.capacity_ += entry_step;
    group.entries.emplace_back();
    prop_entry& entry = group.entries.back();
    entry.key = key;
    // The first entry of a key is the one found; keys are strings in practice.
    group.index_.try_emplace(entry.key.text(), group.entries.size() - 1);
    return &entry;
}

prop_entry* group_find_entry(prop_group& group, const plist::Value& key) {
    auto it = group.index_.find(key.text());
    if (it == group.index_.end()) return nullptr;
    // Keys are strings, and exact equality of strings is equality of texts.
    return &group.entries[it->second];
}

void sort_entries(prop_group& group) {
    stable_sort_by_order(group.entries, [](const prop_entry& e) { return e.meta; });
    group.index_.clear();
    group.index_.reserve(group.entries.size());
    for (std::size_t i = 0; i < group.entries.size(); ++i)
        group.index_.try_emplace(group.entries[i].key.text(), i);
}

void sort_groups(editor& ed) {
    stable_sort_by_order(ed.groups, [](const std::unique_ptr<prop_group>& g) { return g->meta; });
    for (auto& g : ed.groups) sort_entries(*g);
}

std::string_view entry_label(const prop_entry& entry) {
    if (auto name = dict_get_string(entry.meta, "Name")) return *name;
    return entry.key.text();
}

std::optional<std::string_view> entry_tooltip(const prop_entry& entry) {
    auto text = dict_get_string(entry.meta, "Description");
    if (!text || *text == "None") return std::nullopt;
    return text;
}

std::optional<std::string_view> group_meta_string(const prop_group& group, std::string_view key) {
    return dict_get_string(group.meta, key);
}

std::string_view group_name(const prop_group& group) { return group.name.text(); }

}  // namespace model

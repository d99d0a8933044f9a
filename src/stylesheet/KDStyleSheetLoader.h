#pragma once
// Parses a YAML file with libyaml into Qt values: every scalar becomes a QString (tags are ignored,
// so no numbers, booleans or nulls arise here), mappings become QVariantMaps with string keys (an
// entry whose key is not a scalar is dropped; a repeated key keeps its last value), sequences become
// QVariantLists. Aliases are resolved to copies of their anchored nodes, with a bound on the number of
// nodes the expanded stream may hold, and nesting is bounded too, so a hostile file cannot make the
// parse (or whatever walks its result) run away. Stateless; callable from any thread.
#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

class KDStyleSheetLoader {
public:
    // Nodes of a whole stream, counting every alias as the nodes it stands for.
    static constexpr qsizetype kMaxExpandedNodes = 100000;
    // Collections nested inside one another.
    static constexpr int kMaxDepth = 64;

    // The documents of the file at `path`, or none (with the reason in `error`) when the file cannot
    // be read or is not valid YAML within the bounds.
    static std::optional<QVariantList> loadYamlFile(const QString &path, QString *error = nullptr);
    static std::optional<QVariantList> loadYamlData(const QByteArray &data, QString *error = nullptr);
};

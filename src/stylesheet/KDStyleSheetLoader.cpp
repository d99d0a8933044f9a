/*
 * Builds Qt values from libyaml's event stream with an explicit stack rather than recursion.
 * Builder::parse pulls events one at a time. A collection start pushes a Frame, and scalars and
 * aliases pass through add into the top frame. A collection end pops its frame and adds the
 * finished QVariant to the frame below, or makes it the document root. count keeps one running
 * node total for the stream, charging each alias the full size of what it copies. The stack size
 * bounds nesting.
 */
#include "stylesheet/KDStyleSheetLoader.h"

#include <QFile>
#include <QHash>
#include <QVariantMap>

#include <yaml.h>

#include <vector>

namespace {

// One open collection. For a map, add alternates key and value through hasKey. keyUsable is false
// when the key was a collection, and the value that follows is then discarded. The anchor is
// registered only when the frame closes.
struct Frame {
    bool isMap = false;
    QVariantList list;
    QVariantMap map;
    QString key;
    bool hasKey = false;
    bool keyUsable = true;
    QByteArray anchor;
    // Starts at 1 for the collection itself; when the frame closes it is stored with the anchor,
    // so an alias of this collection is charged this many nodes.
    qsizetype nodes = 1; // this collection and everything in it, aliases expanded
};

// Example: &a on a list of two scalars gives 3 nodes; a list [*a, *a] then counts 1 + 3 + 3 = 7
// nodes.
struct Anchored {
    QVariant value;
    qsizetype nodes = 0;
};

class Builder {
public:
    bool parse(const QByteArray &data, QVariantList *documents, QString *error);

private:
    bool add(const QVariant &value, qsizetype nodes, const QByteArray &anchor, QString *error);
    bool count(qsizetype nodes, QString *error);

    std::vector<Frame> m_stack;
    QHash<QByteArray, Anchored> m_anchors;
    qsizetype m_total = 0;
    QVariant m_root;
    bool m_hasRoot = false;
};

// libyaml gives a null pointer for a node without anchor; that becomes an empty array, which add
// treats as no anchor.
QByteArray anchorOf(const yaml_char_t *anchor)
{
    return anchor ? QByteArray(reinterpret_cast<const char *>(anchor)) : QByteArray();
}

bool Builder::count(qsizetype nodes, QString *error)
{
    // m_total is never reset at a document start, so the bound covers the whole stream, not each
    // document.
    m_total += nodes;
    if (m_total > KDStyleSheetLoader::kMaxExpandedNodes) {
        *error = QStringLiteral("more than %1 nodes once aliases are expanded").arg(KDStyleSheetLoader::kMaxExpandedNodes);
        return false;
    }
    return true;
}

bool Builder::add(const QVariant &value, qsizetype nodes, const QByteArray &anchor, QString *error)
{
    Q_UNUSED(error);
    // A repeated anchor name replaces the earlier one, so later aliases copy the newest node.
    if (!anchor.isEmpty())
        m_anchors.insert(anchor, Anchored{value, nodes});
    // With no open collection the value is the document's whole content.
    if (m_stack.empty()) {
        m_root = value;
        m_hasRoot = true;
        return true;
    }
    Frame &top = m_stack.back();
    top.nodes += nodes;
    if (!top.isMap) {
        top.list.append(value);
        return true;
    }
    if (!top.hasKey) {
        top.hasKey = true;
        // Example: in {[x]: y, k: v} the first key is a list, so y is dropped and only k is kept;
        // the dropped pair still counts toward the frame's nodes.
        top.keyUsable = value.typeId() == QMetaType::QString;
        top.key = top.keyUsable ? value.toString() : QString();
        return true;
    }
    // QVariantMap::insert replaces an existing key, so a repeated key keeps its last value.
    if (top.keyUsable)
        top.map.insert(top.key, value);
    top.hasKey = false;
    return true;
}

bool Builder::parse(const QByteArray &data, QVariantList *documents, QString *error)
{
    // After a successful initialize, every failure leaves the loop with break rather than return,
    // so that yaml_parser_delete below always runs.
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
        *error = QStringLiteral("the YAML parser could not start");
        return false;
    }
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(data.constData()),
                                 static_cast<size_t>(data.size()));
    bool ok = true;
    bool done = false;
    while (ok && !done) {
        yaml_event_t event;
        // On a parse failure the loop breaks before yaml_event_delete, since no event was
        // produced. libyaml's marks count from 0, hence the + 1.
        if (!yaml_parser_parse(&parser, &event)) {
            *error = QStringLiteral("line %1, column %2: %3")
                         .arg(parser.problem_mark.line + 1)
                         .arg(parser.problem_mark.column + 1)
                         .arg(QString::fromUtf8(parser.problem ? parser.problem : "syntax error"));
            ok = false;
            break;
        }
        switch (event.type) {
        case YAML_STREAM_END_EVENT:
            done = true;
            break;
        case YAML_DOCUMENT_START_EVENT:
            // Anchors do not carry over between documents; an alias to an earlier document's
            // anchor fails as unknown.
            m_anchors.clear();
            m_hasRoot = false;
            m_root = QVariant();
            break;
        case YAML_DOCUMENT_END_EVENT:
            if (m_hasRoot)
                documents->append(m_root);
            break;
        case YAML_SCALAR_EVENT: {
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(event.data.scalar.value),
                                                   static_cast<qsizetype>(event.data.scalar.length));
            // The node is counted before it is stored, so the node that crosses the bound is
            // rejected, not kept.
            ok = count(1, error) && add(text, 1, anchorOf(event.data.scalar.anchor), error);
            break;
        }
        case YAML_ALIAS_EVENT: {
            const QByteArray name = anchorOf(event.data.alias.anchor);
            const auto it = m_anchors.constFind(name);
            // An anchor on a collection still open is not registered yet, so an alias inside its
            // own anchored node fails here rather than recursing.
            if (it == m_anchors.constEnd()) {
                *error = QStringLiteral("line %1: alias \"%2\" names no complete anchored node")
                             .arg(event.start_mark.line + 1)
                             .arg(QString::fromUtf8(name));
                ok = false;
                break;
            }
            const Anchored anchored = *it;
            // The alias passes no anchor of its own, and its nodes are both counted into the
            // stream total and added to the parent frame.
            ok = count(anchored.nodes, error) && add(anchored.value, anchored.nodes, QByteArray(), error);
            break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
            // With kMaxDepth 64, a 65th collection opened inside 64 open ones is rejected.
            if (static_cast<int>(m_stack.size()) >= KDStyleSheetLoader::kMaxDepth) {
                *error = QStringLiteral("line %1: collections nested more than %2 deep")
                             .arg(event.start_mark.line + 1)
                             .arg(KDStyleSheetLoader::kMaxDepth);
                ok = false;
                break;
            }
            // A collection counts 1 when it opens; its contents are counted as they arrive, and
            // closing counts nothing more.
            if (!count(1, error)) {
                ok = false;
                break;
            }
            Frame frame;
            frame.isMap = event.type == YAML_MAPPING_START_EVENT;
            frame.anchor = anchorOf(event.type == YAML_MAPPING_START_EVENT ? event.data.mapping_start.anchor
                                                                            : event.data.sequence_start.anchor);
            m_stack.push_back(std::move(frame));
            break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
            if (m_stack.empty()) {
                *error = QStringLiteral("unbalanced collection end");
                ok = false;
                break;
            }
            Frame frame = std::move(m_stack.back());
            m_stack.pop_back();
            const QVariant value = frame.isMap ? QVariant(frame.map) : QVariant(frame.list);
            // The frame's nodes go to the parent's count only; the stream total already holds
            // them.
            ok = add(value, frame.nodes, frame.anchor, error);
            break;
        }
        default:
            break;
        }
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return ok;
}

} // namespace

std::optional<QVariantList> KDStyleSheetLoader::loadYamlData(const QByteArray &data, QString *error)
{
    QString problem;
    QVariantList documents;
    Builder builder;
    // The error text is written only for a caller that passed a place for it; an input with no
    // documents gives an empty list, not none.
    if (!builder.parse(data, &documents, &problem)) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return documents;
}

std::optional<QVariantList> KDStyleSheetLoader::loadYamlFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The whole file is read into memory before parsing.
    return loadYamlData(file.readAll(), error);
}

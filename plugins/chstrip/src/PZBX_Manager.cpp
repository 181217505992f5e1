/*
 * Gives one strip its own view of the installed morph data sets: a cloned tree, a flat list of
 * visible rows, and a selection that can be sent to the device. rebuild fills the tree and
 * refreshRows derives the rows from it. Rows and selection point into the tree, so they must be
 * dropped or renewed whenever its nodes go away.
 */
#include "chstrip/PZBX_Manager.h"

#include <algorithm>
#include <cstring>

#include "chstrip/MorphBlock.h"
#include "chstrip/PZBX_Collection.h"

namespace qb::chstrip {
namespace {

void sortNodes(std::vector<PZBX_Data*>& nodes)
{
    std::stable_sort(
        nodes.begin(), nodes.end(), [](const PZBX_Data* a, const PZBX_Data* b) { return a->lessThan(*b); });
}

} // namespace

PZBX_Manager::PZBX_Manager(PZBX_Owner* owner, std::string root)
    : owner_(owner)
    , root_(std::move(root))
{
}

PZBX_Manager::~PZBX_Manager()
{
    clearRows();
    clearItems();
    selection_ = nullptr;
}

std::vector<PZBX_Data*> PZBX_Manager::topLevel() const
{
    std::vector<PZBX_Data*> nodes;
    for (const auto& item : items_) {
        nodes.push_back(item.get());
    }
    return nodes;
}

void PZBX_Manager::rebuild()
{
    // The process's scan, with expansion of our own.
    tree_ = PZBX_Collection::shared(root_);
    for (const auto& node : *tree_) {
        // Clones are appended, so items_ has to be empty when this runs.
        items_.push_back(node->clone());
    }
    std::stable_sort(items_.begin(), items_.end(),
        [](const std::unique_ptr<PZBX_Data>& a, const std::unique_ptr<PZBX_Data>& b) {
            return a->lessThan(*b);
        });
    refreshRows();
}

void PZBX_Manager::setSelection(PZBX_Data* node)
{
    // Selecting the same node again must not overwrite previousSelection_, which sendSelection
    // falls back to.
    if (node != selection_) {
        previousSelection_ = selection_;
    }
    selection_ = node;
}

// Depth-first search comparing only the first length characters: "Bass" with length 4 also finds
// "Bass Wide", and length 0 matches the first data set.
PZBX_Data* PZBX_Manager::findByName(
    const char* name, int32_t length, const uint8_t* identifier, const std::vector<PZBX_Data*>& list) const
{
    if (!name || length < 0) {
        return nullptr;
    }
    for (PZBX_Data* node : list) {
        if (node->isCollection()) {
            std::vector<PZBX_Data*> children;
            node->copyChildren(children);
            if (PZBX_Data* hit = findByName(name, length, identifier, children)) {
                return hit;
            }
        } else if (std::strncmp(node->getName(), name, std::size_t(length)) == 0) {
            return node;
        }
    }
    return nullptr;
}

PZBX_Data* PZBX_Manager::findDeviceSelection()
{
    if (!owner_) {
        return nullptr;
    }
    MorphName name {};
    std::array<uint8_t, 4> id {};
    owner_->readMorphName(name);
    owner_->readMorphId(id);
    // Guarantees an end for the strlen below, even if the name fills the whole buffer.
    name.back() = '\0';
    // An empty name would match every data set: the device names none.
    if (name[0] == '\0') {
        return nullptr;
    }
    // The exact search goes first, since the prefix search could stop at "Vocal 2" when the device
    // names "Vocal".
    if (PZBX_Data* exact = findByExactName(name.data())) {
        return exact;
    }
    return findByName(name.data(), int32_t(std::strlen(name.data())), id.data(), topLevel());
}

void PZBX_Manager::buildRows(int32_t depth, const std::vector<PZBX_Data*>& list)
{
    for (PZBX_Data* node : list) {
        rows_.push_back(std::make_unique<PZBX_Select>(node, depth));
        // Children of a collapsed folder get no rows, so refreshRows is needed after each change
        // of expansion.
        if (node->isCollection() && node->isExpanded()) {
            std::vector<PZBX_Data*> children;
            node->copyChildren(children);
            // Only this temporary list is sorted; the order inside the tree is untouched.
            sortNodes(children);
            buildRows(depth + 1, children);
        }
    }
}

void PZBX_Manager::refreshRows()
{
    clearRows();
    buildRows(0, topLevel());
}

void PZBX_Manager::collapseChildren(const std::vector<PZBX_Data*>& list)
{
    for (PZBX_Data* node : list) {
        if (node->isCollection()) {
            node->setExpanded(false);
            std::vector<PZBX_Data*> children;
            node->copyChildren(children);
            collapseChildren(children);
        }
    }
}

// Nested folders are collapsed too, so reopening a parent shows them closed. The rows stay as they
// are until refreshRows.
void PZBX_Manager::collapseAll()
{
    collapseChildren(topLevel());
}

PZBX_Data* PZBX_Manager::findExact(const char* name, const PZBX_Data::List& list) const
{
    for (const auto& node : list) {
        if (node->isCollection()) {
            if (PZBX_Data* hit = findExact(name, node->children())) {
                return hit;
            }
        } else if (std::strcmp(node->getName(), name) == 0) {
            return node.get();
        }
    }
    return nullptr;
}

PZBX_Data* PZBX_Manager::findByExactName(const char* name) const
{
    return name ? findExact(name, items_) : nullptr;
}

int32_t PZBX_Manager::sendMorphBlock(const char* name, const uint8_t* block, int64_t size)
{
    return owner_ ? owner_->sendMorphBlock(name, block, size) : kMorphBlockNoDevice;
}

int32_t PZBX_Manager::sendSelection()
{
    PZBX_Data* node = selection_;
    // With no selection, or with a folder selected, nothing is sent and the result is
    // kMorphBlockBadSize.
    const int32_t result = node && !node->isCollection()
        ? sendMorphBlock(node->getName(), node->getHandle(), node->getSize())
        : kMorphBlockBadSize;
    if (result != kMorphBlockOk) {
        // A failed send goes back to the earlier choice: if A was selected and sending B fails, A
        // is selected again.
        selection_ = previousSelection_;
    }
    return result;
}

void PZBX_Manager::clearItems()
{
    // The selection points into the tree.
    selection_ = nullptr;
    previousSelection_ = nullptr;
    // Rows hold pointers to the nodes, so they go before the items that own them.
    rows_.clear();
    items_.clear();
}

void PZBX_Manager::clearRows()
{
    rows_.clear();
}

} // namespace qb::chstrip

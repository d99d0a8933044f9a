/*
 * Exercises KDKeyedMutableArray, an ordered list that also maps string keys to some of its
 * objects. The items are shared_ptr<QString>, so identity can be compared and texts() can read the
 * order back. The tests cover how keyed insertion, replacement and removal keep the list and the
 * key map consistent, and that an out-of-range index aborts the process.
 */
#include "common/KDKeyedMutableArray.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Item = std::shared_ptr<QString>;
Item item(const char *text) { return std::make_shared<QString>(QString::fromUtf8(text)); }

// Walks the array in list order and dereferences each pointer, so checks compare the visible texts
// in sequence.
std::vector<QString> texts(const KDKeyedMutableArray<Item> &array)
{
    std::vector<QString> result;
    for (const Item &i : array)
        result.push_back(*i);
    return result;
}

} // namespace

TEST(KDKeyedMutableArray, SetObjectForKeyReplacesAndMovesToTheEnd)
{
    KDKeyedMutableArray<Item> array;
    Item a = item("a"), b = item("b"), c = item("c");
    array.setObject(a, "k1");
    array.setObject(b, "k2");
    EXPECT_EQ(array.count(), 2u);
    array.addObject(a); // a second entry of the same object, without a key

    // The list is [a, b, a] before this call and [b, c] after it.
    array.setObject(c, "k1");
    EXPECT_EQ(array.objectForKey("k1"), c);
    EXPECT_EQ(array.objectForKeyedSubscript("k2"), b);
    // Every entry of the replaced object left the list; the new one is last.
    EXPECT_EQ(texts(array), (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(array.objectForKey("absent"), nullptr);
}

TEST(KDKeyedMutableArray, RemovingByIndexOrKeyDropsTheMapping)
{
    KDKeyedMutableArray<Item> array = KDKeyedMutableArray<Item>::arrayWithCapacity(4);
    Item a = item("a"), b = item("b"), c = item("c");
    array.setObject(a, "ka");
    array.setObject(b, "kb");
    array.addObject(c);
    EXPECT_EQ(array.allKeys().size(), 2u); // addObject adds no key

    // Removing by index also erases a key that points at the removed object, so "ka" disappears.
    array.removeObjectAtIndex(0);
    EXPECT_EQ(array.objectForKey("ka"), nullptr);
    EXPECT_EQ(texts(array), (std::vector<QString>{"b", "c"}));

    array.removeObjectForKey("kb");
    EXPECT_EQ(texts(array), (std::vector<QString>{"c"}));
    EXPECT_TRUE(array.allKeys().empty());
    array.removeObjectForKey("kb"); // no key: nothing happens
    EXPECT_EQ(array.count(), 1u);

    // setObject appends a after c, so removeLastObject takes a and with it the "ka" key.
    array.setObject(a, "ka");
    array.removeLastObject();
    EXPECT_FALSE(array.containsKey("ka"));
    array.setObject(b, "kb");
    array.removeAllObjects();
    EXPECT_TRUE(array.isEmpty());
    EXPECT_TRUE(array.allKeys().empty());
}

TEST(KDKeyedMutableArray, InsertAndReplaceKeepTheOldObjectInTheList)
{
    KDKeyedMutableArray<Item> array;
    Item a = item("a"), b = item("b"), c = item("c"), d = item("d");
    array.setObject(a, "k");
    // Unlike setObject, a keyed insert moves the key to b but leaves a in the list, giving [b, a].
    array.insertObject(b, 0, "k");
    EXPECT_EQ(texts(array), (std::vector<QString>{"b", "a"}));
    EXPECT_EQ(array.objectForKey("k"), b);

    array.replaceObjectAtIndex(1, c, "other");
    EXPECT_EQ(texts(array), (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(array.objectForKey("other"), c);

    array.insertObject(d, 2); // list only
    // Replacing by index without a key swaps the object but leaves "k" bound to b, although b is
    // no longer in the list: key lookups do not follow list edits.
    array.replaceObjectAtIndex(0, a);
    EXPECT_EQ(texts(array), (std::vector<QString>{"a", "c", "d"}));
    EXPECT_EQ(array.objectForKey("k"), b);

    // The comparator puts larger texts first, so the list sorts descending.
    array.sortUsingComparator([](const Item &l, const Item &r) { return *l > *r; });
    EXPECT_EQ(texts(array), (std::vector<QString>{"d", "c", "a"}));
    EXPECT_EQ(*array[0], "d");
}

TEST(KDKeyedMutableArrayDeathTest, IndexOutsideTheListStops)
{
    KDKeyedMutableArray<Item> array;
    array.addObject(item("a"));
    // gtest runs each death statement in a child process; the process must end with output
    // containing "beyond bounds".
    EXPECT_DEATH(array.objectAtIndex(1), "beyond bounds");
    EXPECT_DEATH(array.removeObjectAtIndex(5), "beyond bounds");
}

#pragma once

/** Which application-data root holds the product's data: the one shared by all users, or the user's own. The
    values are the options page's item ids. */
enum class DataLocation
{
    common = 1,
    user = 2
};

// The module's factory hook: the effect tests make their factories directly, so this one only
// satisfies the framework. (The editor tests have the one of the editor rig.)

#include "chstrip/OChannel_StripFactory.h"

OWqzFactory* newPluginFactory()
{
    return new qb::chstrip::OChannel_StripFactory(false);
}

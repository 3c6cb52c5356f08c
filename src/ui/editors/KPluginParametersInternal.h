// What the files of KPluginParameters share and nobody else needs.
#pragma once

class KParameterInfo;
class KPlugin;
class KSynchronizer;

// The descriptor and lock behind a value object the panel made (the text hook finds the
// descriptor through it).
struct KPluginParameterValueLink
{
    virtual ~KPluginParameterValueLink() = default;
    KSynchronizer* lock = nullptr;
    KParameterInfo* info = nullptr;
};

// The plug-in's parameter lock, null without a plug-in.
KSynchronizer* KPluginParameterLockOf(KPlugin* plugin);

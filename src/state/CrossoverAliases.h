#pragma once

// State paths that name one edge of a section's crossover outside the EQ paths
// ("eq.<section>.crossover.<field>"). The live controller and the preset serializer
// both route them to the crossover of the section named here.

struct CrossoverAlias
{
    const char *path;
    const char *section;
};

inline constexpr CrossoverAlias kCrossoverAliases[] = {
    {"mic.hpfHz", "mic"},
    {"mic.lpfHz", "mic"},
    {"outputs.sub.hpfHz", "sub"},
    {"outputs.sub.lpfHz", "sub"},
    {"effects.reverb.hpfHz", "reverb"},
    {"effects.reverb.lpfHz", "reverb"},
    {"effects.echo.hpfHz", "echo"},
    {"effects.echo.lpfHz", "echo"},
};

#pragma once
// The sample game's look: the fixtures' builders give the sample game its levels, characters and objects
// (their places, boxes and moves, which the tests play); the sample game then gives those files the look
// a player sees, keeping every file's name, id and place, and adds the files the look needs.

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_dressing {

// The characters' model and textures (the opponent's own); the level's geometry, region file, textures,
// light colour and object models: the files the builders added are replaced, the new ones go into
// `archive`.
void DressCharacters(archive_builder::ArchiveBuilder& builder, int archive);
void DressScenery(archive_builder::ArchiveBuilder& builder, int archive);

// The files the dressing added that the levels' preload lists name besides their own.
std::vector<std::string> PreloadedFiles();

// The light colour and intensity (bytes and hundredths) of a level description's bytes, in place.
void SetAmbient(archive_builder::Bytes& description, const int (&colour)[3], int intensity);

}  // namespace sample_dressing

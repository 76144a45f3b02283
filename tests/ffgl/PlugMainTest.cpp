// The kit's plugMain, driven through the built test effect as a host drives it.
#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "GlTest.h"
#include "Parameters.h"
#include "core/Plugin.h"

namespace {

// The value sits in the low 32 bits of the pointer and junkHigh in the high 32: In(2, 0xDEADBEEF)
// gives 0xDEADBEEF00000002. With the default the upper half is zero.
FFMixed In(FFUInt32 v, uint32_t junkHigh = 0) {
  FFMixed m{};
  m.PointerValue = reinterpret_cast<void*>(static_cast<uintptr_t>(junkHigh) << 32 | v);
  return m;
}

// Comparing the whole pointer with this also checks the upper half of the answer. A sign-extended
// failure would be 0xFFFFFFFFFFFFFFFF and would not match.
const uintptr_t kFailPointer = 0xFFFFFFFFu;  // FF_FAIL, zero-extended

class PlugMainTest : public GlTest {
 protected:
  Plugin plugin{PluginPath("QZPassThrough")};
  FFMixed Call(FFUInt32 code, FFMixed in, FFInstanceID id = nullptr) { return plugin.Call(code, in, id); }
};

// Loads the library by hand, not through Plugin, so that the test alone decides which calls come
// before FF_INITIALISE. It uses no fixture and so sets up no GL context.
TEST(PlugMainFreshLoad, GlobalQueriesAnswerBeforeInitialise) {
  void* library = dlopen(PluginPath("QZPassThrough").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto plugMain = reinterpret_cast<FFMixed (*)(FFUInt32, FFMixed, FFInstanceID)>(dlsym(library, "plugMain"));
  ASSERT_NE(plugMain, nullptr);
  auto* info = static_cast<const PluginInfoStruct*>(plugMain(FF_GETINFO, In(0), nullptr).PointerValue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(0, memcmp(info->PluginUniqueID, "QZPT", 4));
  EXPECT_EQ(plugMain(FF_GETNUMPARAMETERS, In(0), nullptr).UIntValue, 5u);  // builds the prototype itself
  EXPECT_EQ(plugMain(FF_INITIALISE, In(0), nullptr).UIntValue, FF_SUCCESS);
  EXPECT_EQ(plugMain(FF_DEINITIALISE, In(0), nullptr).UIntValue, FF_SUCCESS);
  // FF_DEINITIALISE must not end the global queries: the count has to come back the same as before
  // FF_INITIALISE.
  EXPECT_EQ(plugMain(FF_GETNUMPARAMETERS, In(0), nullptr).UIntValue, 5u);
  dlclose(library);
}

TEST_F(PlugMainTest, InformationRecord) {
  auto* info = static_cast<const PluginInfoStruct*>(Call(FF_GETINFO, In(0)).PointerValue);
  EXPECT_EQ(info->APIMajorVersion, 1u);
  EXPECT_EQ(info->APIMinorVersion, 0u);
  EXPECT_EQ(info->PluginType, FF_EFFECT);
  // A name of 16 characters fills the field: no terminator.
  EXPECT_EQ(0, memcmp(info->PluginName, "QZPassThroughTes", 16));
  auto* extended = static_cast<const PluginExtendedInfoStruct*>(Call(FF_GETEXTENDEDINFO, In(0)).PointerValue);
  EXPECT_EQ(extended->PluginMajorVersion, 1u);
  EXPECT_EQ(extended->PluginMinorVersion, 0u);
  EXPECT_STREQ(extended->Description, "QZ StarGarden version 1.2");
  EXPECT_STREQ(extended->About, "Test effect of the QZ StarGarden kit");
  EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
  EXPECT_EQ(extended->FreeFrameExtendedDataBlock, nullptr);
}

TEST_F(PlugMainTest, ParameterTableAnswersByIndex) {
  struct Row {
    FFUInt32 index;
    // Sixteen characters plus the terminator of the literal; "A name longer th" uses all 17 bytes.
    const char name[17];
    FFUInt32 type;
    float defaultValue;
  };
  const Row rows[] = {
      {0, "Count", FF_TYPE_STANDARD, 0.04f},
      {1, "Mode", FF_TYPE_STANDARD, 0.5f},
      {2, "Switch", FF_TYPE_BOOLEAN, 1.0f},
      {3, "Level", FF_TYPE_STANDARD, 1.0f},  // declared as 1.5, clamped
      {4, "A name longer th", FF_TYPE_STANDARD, 0.25f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* name = static_cast<const char*>(Call(FF_GETPARAMETERNAME, In(row.index)).PointerValue);
    char expected[16] = {};
    // "Mode" copies 4 bytes and leaves 12 zeros, while the 16-character name leaves none. The
    // comparison of all 16 bytes therefore also fails on junk after a short name.
    memcpy(expected, row.name, strnlen(row.name, 16));
    EXPECT_EQ(0, memcmp(name, expected, 16));  // NUL-padded, or full with no terminator
    EXPECT_EQ(Call(FF_GETPARAMETERTYPE, In(row.index)).UIntValue, row.type);
    EXPECT_EQ(BitsFloat(Call(FF_GETPARAMETERDEFAULT, In(row.index)).UIntValue), row.defaultValue);
    // Hosts set only the low half of the input; junk above it changes nothing.
    EXPECT_EQ(Call(FF_GETPARAMETERTYPE, In(row.index, 0xDEADBEEF)).UIntValue, row.type);
  }
  // Index 5 is one past the last parameter. The name query fails with null because its answer is a
  // pointer; the other two fail with FF_FAIL.
  EXPECT_EQ(Call(FF_GETPARAMETERNAME, In(5)).PointerValue, nullptr);
  EXPECT_EQ(Call(FF_GETPARAMETERDEFAULT, In(5)).UIntValue, FF_FAIL);
  EXPECT_EQ(Call(FF_GETPARAMETERTYPE, In(5)).UIntValue, FF_FAIL);
}

TEST_F(PlugMainTest, CapabilitiesAndRefusedCodes) {
  // For the two input-frame capabilities the answer is a number of frames, so 1 and 1 mean exactly
  // one input. An unknown capability such as 99 answers 0, not FF_FAIL.
  const std::pair<FFUInt32, FFUInt32> caps[] = {
      {FF_CAP_PROCESSOPENGL, 1},      {FF_CAP_SETTIME, 0},     {FF_CAP_MINIMUMINPUTFRAMES, 1},
      {FF_CAP_MAXIMUMINPUTFRAMES, 1}, {FF_CAP_16BITVIDEO, 0},  {FF_CAP_32BITVIDEO, 0},
      {FF_CAP_PROCESSFRAMECOPY, 0},   {FF_CAP_COPYORINPLACE, 0}, {99, 0}};
  for (auto [cap, answer] : caps) EXPECT_EQ(Call(FF_GETPLUGINCAPS, In(cap)).UIntValue, answer) << "capability " << cap;

  // The capabilities above deny frames in main memory, so the frame codes and the instance calls
  // without GL have to fail as well, like codes the plugin does not know.
  std::vector<FFUInt32> refused = {FF_PROCESSFRAME, FF_INSTANTIATE, FF_DEINSTANTIATE, FF_PROCESSFRAMECOPY, 1000};
  for (FFUInt32 code = 21; code <= 51; ++code) refused.push_back(code);
  for (FFUInt32 code : refused)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Call(code, In(0)).PointerValue), kFailPointer) << "code " << code;

  // Instance calls without an instance.
  for (FFUInt32 code : {FF_GETPARAMETERDISPLAY, FF_SETPARAMETER, FF_GETPARAMETER, FF_GETINPUTSTATUS,
                        FF_PROCESSOPENGL, FF_DEINSTANTIATEGL, FF_SETTIME})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Call(code, In(0)).PointerValue), kFailPointer) << "code " << code;
  // This call needs no instance but does need a viewport, so a null one has to be refused before
  // it is read.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Call(FF_INSTANTIATEGL, MixedPointer(nullptr)).PointerValue), kFailPointer);

  // A host may hand back the failure answer of FF_INSTANTIATEGL as an instance.
  const FFInstanceID failed = reinterpret_cast<FFInstanceID>(kFailPointer);
  // This id is not null, so a null check alone would let it through to be used as an object.
  for (FFUInt32 code : {FF_GETPARAMETERDISPLAY, FF_GETPARAMETER, FF_GETINPUTSTATUS, FF_DEINSTANTIATEGL})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Call(code, In(0), failed).PointerValue), kFailPointer) << "code " << code;
}

TEST_F(PlugMainTest, InstantiateAndDeinstantiateThroughPlugMain) {
  FFGLViewportStruct viewport{0, 0, 32, 32};
  FFMixed id = Call(FF_INSTANTIATEGL, MixedPointer(&viewport));
  ASSERT_NE(id.PointerValue, nullptr);
  // Null and FF_FAIL are separate failures, and both must be ruled out before the id is used
  // below.
  ASSERT_NE(reinterpret_cast<uintptr_t>(id.PointerValue), kFailPointer);
  EXPECT_EQ(Call(FF_GETPARAMETER, In(2), id.PointerValue).UIntValue, FloatBits(1.0f));  // the default arrived
  EXPECT_EQ(Call(FF_DEINSTANTIATEGL, In(0), id.PointerValue).PointerValue, nullptr);   // FF_SUCCESS, zero-extended
}

TEST_F(PlugMainTest, InstanceParametersFollowTheConventions) {
  // The effect refuses InitGL unless every default arrived first.
  Instance instance(plugin, 64, 64);
  FFInstanceID id = instance.Id();

  // The default 0.04 does not come back as set. It becomes step 3 of 99, although 4/99 = 0.0404 is
  // nearer, so quantising cuts down instead of rounding. Step 0 displays as 1 and step 99 as 100,
  // hence "4" for step 3.
  EXPECT_EQ(instance.GetBits(0), 0x3CF83E10u);  // 3/99 as float: 0.030303031
  auto* text = static_cast<const char*>(Call(FF_GETPARAMETERDISPLAY, In(0), id).PointerValue);
  // Keep this call between fetching the text and comparing it: another call into the plugin is
  // what could overwrite text that was not kept for the host.
  instance.Get(1);
  EXPECT_STREQ(text, "4");  // still readable after the call returned
  EXPECT_EQ(instance.Display(1), "Mid");
  EXPECT_EQ(instance.Display(3), std::nullopt);
  // A parameter without display text answers null, which differs from the FF_FAIL given for a bad
  // instance.
  EXPECT_EQ(Call(FF_GETPARAMETERDISPLAY, In(3), id).PointerValue, nullptr);

  // The step up to "High" lies above 0.999, so a host has to send the full 1.0 to reach the last
  // mode.
  instance.Set(1, 0.999f);
  EXPECT_EQ(instance.Display(1), "Mid");
  instance.Set(1, 1.0f);
  EXPECT_EQ(instance.Display(1), "High");
  EXPECT_EQ(instance.Get(1), 1.0f);

  // Counts clamp into 0..1 before quantising; NaN counts as 0.
  instance.Set(0, 7.0f);
  EXPECT_EQ(instance.Display(0), "100");
  instance.Set(0, NAN);
  EXPECT_EQ(instance.Display(0), "1");

  // Booleans keep their raw bits.
  for (FFUInt32 bits : {0x3F800000u, 0x00000000u, 0x80000000u}) {
    EXPECT_EQ(instance.SetBits(2, bits), FF_SUCCESS);
    EXPECT_EQ(instance.GetBits(2), bits);
  }

  // A SetParameterStruct with junk in its padding reads the value from offset 8.
  unsigned char raw[16];
  // The index takes bytes 0 to 3 and the value bytes 8 to 11. Bytes 4 to 7 and 12 to 15 keep 0xAB,
  // so both the padding and the upper half of the value hold junk.
  memset(raw, 0xAB, sizeof raw);
  FFUInt32 index = 3, bits = 0x3F000000;  // 0.5
  memcpy(raw, &index, 4);
  memcpy(raw + 8, &bits, 4);
  EXPECT_EQ(Call(FF_SETPARAMETER, MixedPointer(raw), id).UIntValue, FF_SUCCESS);
  EXPECT_EQ(instance.Get(3), 0.5f);

  EXPECT_EQ(Call(FF_SETPARAMETER, MixedPointer(nullptr), id).UIntValue, FF_FAIL);
  EXPECT_EQ(instance.Set(5, 0.5f), FF_FAIL);
  EXPECT_EQ(instance.GetBits(5), FF_FAIL);
  EXPECT_EQ(Call(FF_GETINPUTSTATUS, In(0), id).UIntValue, FF_INPUT_INUSE);
  EXPECT_EQ(Call(FF_GETINPUTSTATUS, In(1), id).UIntValue, FF_FAIL);
  double time = 1.5;
  // Agrees with the answer 0 for FF_CAP_SETTIME, even with a valid instance and a valid time.
  EXPECT_EQ(Call(FF_SETTIME, MixedPointer(&time), id).UIntValue, FF_FAIL);
}

TEST_F(PlugMainTest, ProcessDrawsOnlyTheUsedPartOfTheInput) {
  Instance instance(plugin, 64, 48);
  RenderTarget target(64, 48);
  target.Clear();
  InputTexture input(100, 60);  // in a 128 × 64 texture whose unused part is red
  std::vector<Rgba> hardware(128 * 64, Rgba{255, 0, 0, 255});
  glBindTexture(GL_TEXTURE_2D, input.Struct()->Handle);
  // Paints all 128 × 64 texels red, so the blue fill must come after it. The picture ends at
  // 100/128 = 0.78125 across and 60/64 = 0.9375 up; an effect that sampled as far as 1.0 would
  // show red.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 128, 64, GL_RGBA, GL_UNSIGNED_BYTE, hardware.data());
  input.Fill({0, 0, 255, 255});
  ASSERT_EQ(instance.Process({input.Struct()}, target.Framebuffer()), FF_SUCCESS);
  // ASSERT stops at the first wrong pixel instead of reporting up to 64 × 48 = 3072 of them. Alpha
  // is not compared.
  for (Rgba p : target.Read()) ASSERT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{0, 0, 255}));

  ProcessOpenGLStruct none{};
  EXPECT_EQ(instance.ProcessRaw(&none), FF_FAIL);
  FFGLTextureStruct* nullInput = nullptr;
  // Claims one input, but the entry for it is null, so checking the count alone is not enough.
  ProcessOpenGLStruct nullFirst{1, &nullInput, 0};
  EXPECT_EQ(instance.ProcessRaw(&nullFirst), FF_FAIL);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Call(FF_PROCESSOPENGL, MixedPointer(nullptr), instance.Id()).PointerValue),
            kFailPointer);
}

// A host that keeps an id after FF_DEINSTANTIATEGL, or passes one it made up,
// gets FF_FAIL for every instance call instead of a crash in the plugin.
TEST_F(PlugMainTest, IdsOfNoLiveInstanceAreRefused) {
  FFGLViewportStruct viewport{0, 0, 64, 48};
  FFInstanceID stale = Call(FF_INSTANTIATEGL, MixedPointer(&viewport)).PointerValue;
  ASSERT_EQ(Call(FF_DEINSTANTIATEGL, In(0), stale).UIntValue, FF_SUCCESS);
  alignas(16) unsigned char madeUp[64] = {};
  // Neither address is null or equal to the failure answer, so those two checks cannot tell them
  // from a live id.
  for (FFInstanceID id : {stale, static_cast<FFInstanceID>(madeUp)}) {
    SetParameterStruct p{};
    EXPECT_EQ(Call(FF_SETPARAMETER, MixedPointer(&p), id).UIntValue, FF_FAIL);
    EXPECT_EQ(Call(FF_GETPARAMETER, In(0), id).UIntValue, FF_FAIL);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Call(FF_GETPARAMETERDISPLAY, In(0), id).PointerValue), kFailPointer);
    ProcessOpenGLStruct none{};
    EXPECT_EQ(Call(FF_PROCESSOPENGL, MixedPointer(&none), id).UIntValue, FF_FAIL);
    // For the stale id this is a second FF_DEINSTANTIATEGL, which must fail and not free the
    // instance twice.
    EXPECT_EQ(Call(FF_DEINSTANTIATEGL, In(0), id).UIntValue, FF_FAIL);
  }
}

TEST(PluginExports, PlugMainIsTheOnlyExportedFunction) {
  // Compares the whole list, so an extra exported function fails the test just as a missing
  // plugMain does.
  EXPECT_EQ(ExportedFunctions(PluginPath("QZPassThrough")), std::vector<std::string>{"plugMain"});
}

TEST(PluginErrors, LoadFailuresNameThePlugin) {
  EXPECT_THROW(Plugin("/nonexistent/QZNothing.so"), PluginError);
  try {
    // EXPECT_THROW gives no access to the exception, so the load is repeated to read its message.
    // If nothing were thrown here, the check above would already have failed.
    Plugin("/nonexistent/QZNothing.so");
  } catch (const PluginError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/QZNothing.so"), std::string::npos);
  }
}

}  // namespace

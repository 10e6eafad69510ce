#pragma once

// Both programs link the same shared units; where the office program's units behaved
// differently from the studio's, the code asks which program it runs in. Each program
// states its kind once at start-up, before it creates any shared service; the studio's
// behaviour is the reference and the default.
enum class TProgramKind { Studio, Office };

void SetProgramKind(TProgramKind kind);
TProgramKind ProgramKind();
inline bool IsOfficeProgram() { return ProgramKind() == TProgramKind::Office; }

// Sets the kind for the lifetime of the object, then puts back the previous one (tests).
class ScopedProgramKind {
public:
    explicit ScopedProgramKind(TProgramKind kind);
    ~ScopedProgramKind();
    ScopedProgramKind(const ScopedProgramKind&) = delete;
    ScopedProgramKind& operator=(const ScopedProgramKind&) = delete;

private:
    TProgramKind previous_;
};

// A library the host is compiled against but that the extractor is never
// shown, so parameter types from it cannot be resolved.
namespace Gone
{
    public enum Missing { One, Two }
}

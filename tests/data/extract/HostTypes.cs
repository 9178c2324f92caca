// A library the host references; the extractor finds it through a search
// path. It declares no tools.
namespace HostTypes
{
    public enum Status { Open, Closed, Archived, Blocked }

    public interface IClock { }
}

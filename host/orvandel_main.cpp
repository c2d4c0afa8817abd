// Program entry of the host. The title application is started from here.
int main() { return 0; }

        .DB     1
